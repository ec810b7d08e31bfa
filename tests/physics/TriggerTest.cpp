/*
 * Checks when trigger overlaps are reported, to whom and in which order. Tests place probed
 * colliders, change them through their transforms or components, and step the world; overlaps are
 * noticed only during a step. A journal entry "A<-B" means that A's probe heard of B, so one new
 * overlap between two probed objects writes two entries. The end of an overlap writes nothing and
 * shows only in that a later touch is reported again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "physics/PhysicsFixture.h"

namespace {

using engine::GameObject;
using engine::PhysicsBody;
using herd::test::ContactProbe;
using herd::test::PhysicsTest;
using Journal = std::vector<std::string>;

class TriggerTest : public PhysicsTest {
 protected:
  /// A trigger capsule "A" at the origin and a sphere "B" far away, both probed.
  void SetUpPair(bool sphereIsTrigger = false) {
    // A is made before B on purpose: the older collider's side is reported first, which is why the
    // tests expect "A<-B" ahead of "B<-A". Tests that call this in a loop destroy the previous
    // pair first.
    a = &CreateCapsule("A", {0, 0, 0});
    b = &CreateSphere("B", {10, 1, 0}, 0.5f, sphereIsTrigger);
    Probe(*a);
    Probe(*b);
  }
  // Height 1 is level with the capsule's side, so only x decides the gap: two radii of 0.5 touch
  // at a distance of 1.
  void MoveB(float x) { b->transform().Position({x, 1, 0}); }

  GameObject* a = nullptr;
  GameObject* b = nullptr;
};

TEST_F(TriggerTest, EnterReachesBothSidesOncePerOverlapAndAgainAfterSeparation) {
  SetUpPair();
  Step(3);
  EXPECT_TRUE(journal.empty());
  MoveB(0.5f);
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B", "B<-A"}));
  Step(10);
  MoveB(0.2f);  // moving while still overlapping is the same overlap
  Step(5);
  EXPECT_EQ(journal.size(), 2u);
  // Parting adds no entry, but it must be noticed by a step for the next approach to count as a
  // new overlap.
  MoveB(10);
  Step(2);
  EXPECT_EQ(journal.size(), 2u);
  MoveB(-0.3f);
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B", "B<-A", "A<-B", "B<-A"}));
  // The colliders and transforms beside the probes have no handler and are passed over from
  // their first touch on; a probe made afterwards still hears of its own.
  GameObject& c = CreateSphere("C", {0, 1, 0}, 0.5f);
  Probe(c);
  Step();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "C<-A"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "A<-C"), 1);
}

// Two triggers still give one entry per side, not one per trigger.
TEST_F(TriggerTest, TwoTriggersReportEachOther) {
  SetUpPair(/*sphereIsTrigger=*/true);
  MoveB(0.5f);
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B", "B<-A"}));
}

TEST_F(TriggerTest, SolidsAloneReportNothing) {
  CreateFloor(0);
  GameObject& wall = CreateBox("Wall", {0, 1, 0}, {1, 2, 1});
  // Half a unit from the wall and one unit wide, this box overlaps it from the start. With the
  // ball landing on the floor, both standing and fresh solid contacts are covered.
  GameObject& overlapping = CreateBox("Overlapping", {0.5f, 1, 0}, {1, 2, 1});
  PhysicsBody& ball = CreateBall("Ball", {3, 2, 0});
  Probe(wall);
  Probe(overlapping);
  Probe(ball.gameObject());
  RunFor(2.0f);
  EXPECT_TRUE(journal.empty());
}

TEST_F(TriggerTest, FallingBodyEntersTriggerZoneOnce) {
  CreateFloor(-4);
  GameObject& zone = CreateBox("Zone", {0, 1, 0}, {4, 2, 4}, /*trigger=*/true);
  PhysicsBody& ball = CreateBall("Ball", {0, 5, 0}, 0.25f);
  Probe(zone);
  Probe(ball.gameObject());
  RunFor(2.0f);
  // The zone was created before the ball, so its side comes first. The floor at -4 plus the ball's
  // radius of 0.25 gives the resting height of -3.75 below.
  EXPECT_EQ(journal, (Journal{"Zone<-Ball", "Ball<-Zone"}));
  EXPECT_NEAR(ball.transform().Position().y, -3.75f, 0.03f);  // fell through the zone to the floor
}

TEST_F(TriggerTest, ContactsWithinOneBodyOrOneObjectAreNotReported) {
  GameObject& go = CreateBox("Crate", {0, 0, 0}, {1, 1, 1});
  auto& inner = go.AddComponent<engine::SphereCollider>();
  inner.IsTrigger(true);
  inner.Radius(0.7f);
  Probe(go);
  // First case: a box and a trigger on the same object, with no body.
  Step(3);
  go.AddComponent<PhysicsBody>().IsKinematic(true);
  GameObject& child = CreateSphere("Part", {0, 0, 0}, 0.4f, true);
  // Second case: the trigger sits on a child, which the kinematic body on the crate takes in. No
  // step runs before the parenting, so the two are never seen as separate objects.
  child.transform().SetParent(&go.transform());
  Step(3);
  EXPECT_TRUE(journal.empty());
}

TEST_F(TriggerTest, TriggerNamesTheBodyPartItTouches) {
  GameObject& body = GameObject::Create("Body");
  body.AddComponent<PhysicsBody>().IsKinematic(true);
  GameObject& left = CreateBox("Left", {-2, 0, 0}, {1, 1, 1});
  GameObject& right = CreateBox("Right", {2, 0, 0}, {1, 1, 1});
  left.transform().SetParent(&body.transform());
  right.transform().SetParent(&body.transform());
  // Starts 5 up, clear of both boxes, so the first step finds nothing to report.
  GameObject& probe = CreateSphere("Probe", {2, 5, 0}, 0.3f, true);
  Probe(probe);
  Step();
  probe.transform().Position({2.2f, 0, 0});
  Step();
  EXPECT_EQ(journal, (Journal{"Probe<-Right"}));
  // Jumping from one box to the other gives a new entry although both belong to the same body:
  // overlaps are tracked per collider, and the entry names the part rather than "Body". The boxes
  // have no probes, so only one side writes.
  probe.transform().Position({-2.2f, 0, 0});
  Step();
  EXPECT_EQ(journal, (Journal{"Probe<-Right", "Probe<-Left"}));
}

// Nothing changes position between the two steps, so the overlap can only come from the new scale
// reaching the collider.
TEST_F(TriggerTest, GrowingScaleBringsTriggersIntoOverlap) {
  SetUpPair();
  MoveB(1.4f);  // sphere surface at 0.9, capsule surface at 0.5
  Step();
  EXPECT_TRUE(journal.empty());
  a->transform().LocalScale({2, 1, 2});  // capsule radius 1: overlaps now
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B", "B<-A"}));
}

// Selects what setAbsent switches off: B's collider, B's object, B's parent, or A's collider.
enum class Absence { ColliderDisabled, ObjectInactive, ParentInactive, ProbeSideDisabled };
struct AbsenceCase {
  const char* name;
  Absence absence;
  bool bFirst;  // the collider back in the world is the younger one, so the other goes first
};
constexpr AbsenceCase kAbsenceCases[] = {{"collider disabled", Absence::ColliderDisabled, false},
                                         {"object inactive", Absence::ObjectInactive, false},
                                         {"parent inactive", Absence::ParentInactive, false},
                                         {"trigger disabled", Absence::ProbeSideDisabled, true}};

TEST_F(TriggerTest, AbsentCollidersTakeNoPartUntilBack) {
  for (const AbsenceCase& c : kAbsenceCases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SetUpPair();
    GameObject& holder = GameObject::Create("Holder");
    // The parent exists for the case that deactivates it, and destroying it at the end of the
    // round takes B along.
    b->transform().SetParent(&holder.transform());
    auto setAbsent = [&](bool absent) {
      switch (c.absence) {
        case Absence::ColliderDisabled: b->GetComponent<engine::Collider>()->Enabled(!absent); break;
        case Absence::ObjectInactive: b->SetActive(!absent); break;
        case Absence::ParentInactive: holder.SetActive(!absent); break;
        case Absence::ProbeSideDisabled: a->GetComponent<engine::Collider>()->Enabled(!absent); break;
      }
    };
    setAbsent(true);
    // B moves into reach while one side is absent, so the overlap must go unreported until that
    // side returns.
    MoveB(0.3f);
    Step(3);
    EXPECT_TRUE(journal.empty());
    // A ray straight down through B's new place must not find it either. When A is the absent one,
    // B is still in the world and would rightly be hit, so the check is skipped.
    if (c.absence != Absence::ProbeSideDisabled) {
      for (const auto& hit : World().RaycastAll({{0.3f, 5, 0}, {0, -1, 0}})) {
        EXPECT_NE(hit.collider.Get(), b->GetComponent<engine::Collider>());
      }
    }
    setAbsent(false);
    Step();
    // Coming back makes a collider the younger of the two. B returning keeps A first, while A
    // returning puts B first.
    EXPECT_EQ(journal, c.bFirst ? (Journal{"B<-A", "A<-B"}) : (Journal{"A<-B", "B<-A"}));
    engine::DestroyNow(*a);
    engine::DestroyNow(holder);
  }
}

// B's x, one step each, beside A (touching at x <= 1; the slop reaches to 1.01).
struct SlopCase {
  const char* name;
  // Each position gets exactly one step, because whether a touch lasts depends on the step before.
  std::vector<float> path;
  // Number of touches that begin along the path; each one writes two entries.
  size_t enters;
};
// In the last case 0.9 starts a touch, 1.005 keeps it, 1.05 ends it, the second 1.005 is too far
// to start one, and 0.9 starts the second: two enters.
const SlopCase kSlopCases[] = {
    {"resting within the slop goes on touching", {0.9f, 1.005f, 1.005f, 1.005f, 0.9f}, 1},
    {"within the slop from apart is no touch", {1.05f, 1.005f, 1.005f, 0.9f}, 1},
    {"a step beyond the slop ends the touch", {0.9f, 1.05f, 0.9f}, 2},
    {"leaving the broadphase ends the touch", {0.9f, 10.0f, 0.9f}, 2},
    {"back within the slop after a step beyond it is no touch", {0.9f, 1.005f, 1.05f, 1.005f, 0.9f}, 2},
};

TEST_F(TriggerTest, TouchLastsWithinTheSlopOnlyFromStepToStep) {
  for (const SlopCase& c : kSlopCases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SetUpPair();
    // Steps once with B at x = 10, so that each path begins from apart.
    Step();
    for (float x : c.path) {
      MoveB(x);
      Step();
    }
    EXPECT_EQ(journal.size(), 2 * c.enters);
    engine::DestroyNow(*a);
    engine::DestroyNow(*b);
  }
}

TEST_F(TriggerTest, DisablingDuringAnOverlapEndsItAndEnablingStartsANewOne) {
  SetUpPair();
  MoveB(0.3f);
  Step();
  ASSERT_EQ(journal.size(), 2u);
  b->GetComponent<engine::Collider>()->Enabled(false);
  // This step, with the collider gone, is what ends the overlap; the re-entry test below makes its
  // changes with no step in between.
  Step();
  b->GetComponent<engine::Collider>()->Enabled(true);
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B", "B<-A", "A<-B", "B<-A"}));
}

// Changes that take B out of the world and back in as the same collider, made while it
// overlaps A.
struct ReentryCase {
  const char* name;
  // Runs while B is still far from A, to prepare what the change needs, such as a body to leave.
  void (*before)(GameObject& b);
  // Runs during the overlap. Both are plain function pointers, so the lambdas in the table cannot
  // capture anything and get B as an argument.
  void (*change)(GameObject& b);
};
const ReentryCase kReentryCases[] = {
    {"a new shape", [](GameObject&) {}, [](GameObject& b) { b.transform().LocalScale(glm::vec3(1.2f)); }},
    {"a new layer", [](GameObject&) {}, [](GameObject& b) { b.Layer(3); }},
    {"joining a body", [](GameObject&) {}, [](GameObject& b) { b.AddComponent<PhysicsBody>().IsKinematic(true); }},
    {"leaving a body", [](GameObject& b) { b.AddComponent<PhysicsBody>().IsKinematic(true); },
     [](GameObject& b) { b.GetComponent<PhysicsBody>()->Enabled(false); }},
};

TEST_F(TriggerTest, ReenteringTheWorldDuringAnOverlapKeepsIt) {
  for (const ReentryCase& c : kReentryCases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SetUpPair();
    c.before(*b);
    MoveB(0.3f);
    Step();
    ASSERT_EQ(journal.size(), 2u);
    c.change(*b);
    // The changed collider still overlaps A, for example with a radius of 0.6 at x = 0.3 after
    // scaling, so no second enter may appear.
    Step(3);
    EXPECT_EQ(journal.size(), 2u);
    MoveB(10);
    Step(2);
    MoveB(0.3f);
    Step();
    EXPECT_EQ(journal.size(), 4u);  // and it still ends and starts again
    engine::DestroyNow(*a);
    engine::DestroyNow(*b);
  }
}

// A is the oldest, so its side of each pair runs first. Its callback removes B and deactivates C
// before their turn, which leaves "B<-A" and "C<-A" out of the journal, while D is untouched and
// both sides of its pair are heard.
TEST_F(TriggerTest, CallbacksMayDestroyOrDisableOthersOfTheSamePass) {
  GameObject& a = CreateCapsule("A", {0, 0, 0});
  GameObject& b = CreateSphere("B", {10, 1, 0}, 0.4f);
  GameObject& c = CreateSphere("C", {-10, 1, 0}, 0.4f);
  GameObject& d = CreateSphere("D", {0, 1, 10}, 0.4f);
  Probe(b);
  Probe(c);
  Probe(d);
  Probe(a).onTrigger = [&](engine::Collider& other) {
    if (other.Name() == "B") engine::DestroyNow(other.gameObject());
    if (other.Name() == "C") other.gameObject().SetActive(false);
  };
  // Steps while all are apart, so the three overlaps then begin in one and the same step.
  Step();
  b.transform().Position({0.3f, 1, 0});
  c.transform().Position({-0.3f, 1, 0});
  d.transform().Position({0, 1, 0.3f});
  Step();
  // Pairs go oldest collider first: (A,B), (A,C), (A,D).
  EXPECT_EQ(journal, (Journal{"A<-B", "A<-C", "A<-D", "D<-A"}));
  Step(2);
  EXPECT_EQ(journal.size(), 4u);
}

TEST_F(TriggerTest, CallbackDestroyingItsOwnObjectStopsItsSide) {
  SetUpPair();
  // Were B's side still called after A destroyed itself, it would add "B<-A". The single entry
  // expected below shows that the pair ends with A's callback.
  Probe(*b).onTrigger = [&](engine::Collider&) { engine::DestroyNow(*b); };
  Probe(*a).onTrigger = [&](engine::Collider&) { engine::DestroyNow(*a); };
  MoveB(0.3f);
  Step();
  EXPECT_EQ(journal, (Journal{"A<-B"}));
  // Further steps run with A gone and B left where it was.
  Step(2);
}

}  // namespace
