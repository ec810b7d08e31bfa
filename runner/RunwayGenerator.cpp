/*
 * Lays a chain of segments, each placed at the exit of the one before, and can then thread a path
 * through the markers of each lane. `Generate` drives it all: it checks every item first, scales
 * the start and end pieces, lays the segments while summing their turns, sets the end piece and
 * calls `BuildLanePaths` last, when every marker has its final position. The records of a
 * generation (`Points`, `segments`, the picks and `centerAnchors`) are cleared together and
 * indexed by segment. `CenterDistanceOf` and `SegmentAt` use them to translate between segments
 * and distances along the centre path.
 */
#include "runner/RunwayGenerator.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/path/PathHolder.h"
#include "toolkit/SeededRandom.h"

HERD_REGISTER_COMPONENT(RunwayGenerator);

namespace {

using engine::GameObject;

constexpr float kThird = 0.33333334f;
constexpr float kThirtieth = 0.033333335f;
constexpr int kScaledChildren = 5;

// Compares the squared length, so a vector shorter than 0.00001 counts as zero.
bool IsZero(const glm::vec3& v) { return glm::dot(v, v) < 1e-10f; }

GameObject* DirectChild(const GameObject& go, std::string_view name) {
  engine::Transform* t = go.transform().Find(name);
  return t ? &t->gameObject() : nullptr;
}

// The names of a template's direct children, as a copy of it will have them.
std::vector<std::string> DirectChildNames(const engine::Json& json) {
  // Reading the names from the JSON lets `CheckItems` judge a template without creating an object.
  // Names inherited from a base template come first, then the template's own children; a child
  // without a name takes that of its template, or else "GameObject".
  std::vector<std::string> names;
  if (auto base = json.find("template"); base != json.end() && base->is_string())
    names = DirectChildNames(engine::Content::Template(base->get<std::string>())->json);
  auto children = json.find("children");
  if (children == json.end() || !children->is_array()) return names;
  for (const engine::Json& child : *children) {
    if (auto name = child.find("name"); name != child.end() && name->is_string()) names.push_back(name->get<std::string>());
    else if (auto t = child.find("template"); t != child.end() && t->is_string())
      names.push_back(engine::Content::Template(t->get<std::string>())->Name());
    else names.emplace_back("GameObject");
  }
  return names;
}

std::vector<engine::Ref<GameObject>> Markers(const GameObject& segment, std::string_view name) {
  std::vector<engine::Ref<GameObject>> out;
  for (GameObject* go : segment.FindDescendants(name)) out.emplace_back(*go);
  return out;
}

}  // namespace

void Runway::Describe(engine::FieldList<Runway>& f) { f.Field("length", &Runway::length, engine::Limit::Between(0, Runway::kMaxLength)).Field("seed", &Runway::seed); }

void RunwayItem::Describe(engine::FieldList<RunwayItem>& f) {
  f.Field("obj", &RunwayItem::obj)
      .Field("size", &RunwayItem::size, engine::Limit::Between(0, 1e4))
      .Field("startPoint", &RunwayItem::startPoint, engine::Limit::Between(-1e4, 1e4))
      .Field("endPoint", &RunwayItem::endPoint, engine::Limit::Between(-1e4, 1e4))
      .Field("rotation", &RunwayItem::rotation);
}

void RunwayGenerator::Describe(engine::FieldList<RunwayGenerator>& f) {
  f.Field("runWayWide", &RunwayGenerator::runWayWide, engine::Limit::AboveTo(0, 1e4))
      .Field("allRunwayItems", &RunwayGenerator::allRunwayItems)
      .Field("runwayStart", &RunwayGenerator::runwayStart)
      .Field("runwayEnd", &RunwayGenerator::runwayEnd)
      .Field("buildPath", &RunwayGenerator::buildPath);
}

void RunwayGenerator::OnCreate() { instance = *this; }

// With an exit at z 7 and a "start" at local z -1, the piece goes to z 8. The offset is subtracted
// unturned, because callers place a piece before turning it. A `before` without an "end" lends its
// own position as the exit.
glm::vec3 RunwayGenerator::SetToPosition(const GameObject* before, const GameObject& me) const {
  if (!before) return glm::vec3(0);
  const GameObject* end = DirectChild(*before, "end");
  const GameObject* start = DirectChild(me, "start");
  const glm::vec3 exit = end ? end->transform().Position() : before->transform().Position();
  return exit - (start ? start->transform().LocalPosition() : glm::vec3(0));
}

// Not repeatable on the same object: child positions, and the height of a body not named "Cube",
// are multiplied from their current values. A fresh copy may be scaled once; a piece that lives on
// goes through `ScalePiece`.
void RunwayGenerator::ScaleTo(GameObject& segment) const {
  engine::Transform& t = segment.transform();
  if (t.ChildCount() == 0) return;
  const float w = runWayWide;
  engine::Transform& body = t.GetChild(0);
  // At a width of 15, a "Cube" becomes 5 high, and another body with a y scale of 30 becomes 15
  // high.
  const float h = body.gameObject().Name() == "Cube" ? w * kThird : body.LocalScale().y * (w * kThirtieth);
  body.LocalScale({w, h, w});
  const glm::vec3 p = body.LocalPosition();
  const glm::vec3 e = body.LocalEulerAngles();
  // An unturned body that was authored off its origin is moved to begin at z 0 with its top at y
  // 0, for a centred unit shape: a "Cube" at width 15 goes to y -2.5 and z 7.5. The other branch
  // handles a body rolled by 180 degrees or more, even one at the origin; any other body stays
  // where it is.
  if (!IsZero(p) && IsZero(e)) body.LocalPosition({p.x, -h / 2, w / 2});
  else if (std::abs(e.z) >= 180) body.LocalPosition({p.x, -2 * h, p.z});
  // Child 0 is the body, done above. Only the positions of the next five change, not their sizes;
  // "start" and "end" among them move in step with the deck, which is why scaling must come before
  // placing.
  for (size_t i = 1; i <= kScaledChildren && i < t.ChildCount(); ++i) {
    engine::Transform& child = t.GetChild(i);
    child.LocalPosition(child.LocalPosition() * (w * kThirtieth));
  }
}

// Makes scaling repeatable for the start and end pieces, which outlast a generation. The first
// call for a piece records its values and later calls put them back before scaling. Without that,
// a body with a y scale of 30 at width 15 would be 15 high the first time and 7.5 the second.
void RunwayGenerator::ScalePiece(GameObject& piece, Authored& authored) const {
  engine::Transform& t = piece.transform();
  // A different piece in the slot starts a new record, so it never receives the values of the old
  // one.
  if (authored.piece.Get() != &piece) {
    authored = Authored{piece, {}, {}, {}};
    if (t.ChildCount() > 0) {
      authored.bodyScale = t.GetChild(0).LocalScale();
      authored.bodyPosition = t.GetChild(0).LocalPosition();
    }
    for (size_t i = 1; i <= kScaledChildren && i < t.ChildCount(); ++i)
      authored.childPositions.push_back(t.GetChild(i).LocalPosition());
  } else {
    if (t.ChildCount() > 0) {
      t.GetChild(0).LocalScale(authored.bodyScale);
      t.GetChild(0).LocalPosition(authored.bodyPosition);
    }
    for (size_t i = 1; i <= authored.childPositions.size() && i < t.ChildCount(); ++i)
      t.GetChild(i).LocalPosition(authored.childPositions[i - 1]);
  }
  ScaleTo(piece);
}

// Stops at the first problem, in item order. Every item is checked, even one the seed might not
// pick, so whether a list is accepted does not depend on the seed.
std::string RunwayGenerator::CheckItems(const Runway& runway) const {
  const std::string who = "RunwayGenerator on '" + gameObject().Name() + "': ";
  if (runway.length > 0 && allRunwayItems.empty())
    return who + "no runway items to lay a runway of " + std::to_string(runway.length) + " segments; nothing laid";
  for (size_t i = 0; i < allRunwayItems.size(); ++i) {
    const RunwayItem& item = allRunwayItems[i];
    const std::string name = "runway item " + std::to_string(i);
    if (!item.obj) return who + name + " has no template; nothing laid";
    const std::vector<std::string> names = DirectChildNames(item.obj.desc->json);
    const std::string what = name + " ('" + item.obj.path + "')";
    if (names.size() < 1 + kScaledChildren)
      return who + what + " has " + std::to_string(names.size()) + " children, needs at least 6; nothing laid";
    for (const char* marker : {"start", "end"})
      if (std::find(names.begin(), names.end(), marker) == names.end())
        return who + what + " has no \"" + marker + "\" child; nothing laid";
  }
  return {};
}

// Errors return before anything is touched, so a refused call leaves the previous runway and its
// records standing.
RunwayGenerator& RunwayGenerator::Generate(const Runway& runway, bool editor) {
  if (const std::string error = CheckItems(runway); !error.empty()) {
    engine::Log::Error(error);
    return *this;
  }
  if (runwayStart) {
    ScalePiece(*runwayStart, startAuthored);
    const glm::vec3 p = runwayStart->transform().LocalPosition();
    // One width back: the chain begins at the origin, and a body that spans z 0 to the width then
    // ends there.
    runwayStart->transform().LocalPosition({p.x, p.y, -runWayWide});
  }
  if (runwayEnd) ScalePiece(*runwayEnd, endAuthored);
  currentRunway = runway;

  GameObject* container = DirectChild(gameObject(), kContainerName);
  if (editor) {
    // The old container goes at once, before the new one of the same name is created.
    if (container) engine::DestroyNow(*container);
    container = &GameObject::Create(kContainerName, &transform());
  }
  engine::Transform* parent = container ? &container->transform() : nullptr;

  Points.clear();
  pickedItems.clear();
  forcedItems.clear();
  segments.clear();
  centerAnchors.clear();
  // The same seed, item list and length give the same picks.
  Pelmor::SeededRandom random(runway.seed);
  int forced = 0;
  glm::vec3 turn(0);
  float right = 0, left = 0;
  GameObject* previous = nullptr;
  const int count = static_cast<int>(allRunwayItems.size());
  for (int n = 0; n < runway.length; ++n) {
    const bool isForced = forced < 0;
    // A forced segment draws no random number. Drawing one anyway would shift every later pick for
    // a seed.
    const int index = isForced ? 0 : random.Next(0, count);
    const RunwayItem& item = allRunwayItems[static_cast<size_t>(index)];
    GameObject& segment = item.obj.Instantiate(parent, engine::Placement::World);
    // The order matters: scaling moves the "start" that placing reads, and placing reads the
    // previous segment's "end" after that one was turned.
    ScaleTo(segment);
    segment.transform().Position(SetToPosition(previous, segment));
    segment.transform().Rotate(turn);
    // Added after this segment was turned, so its own turn shows from the next one on: with 90
    // degrees each, the first lies at 0, the second at 90 and the third at 180.
    turn += item.rotation;
    // Right and left are summed apart and do not cancel: turns of 90, -90, 90 and 90 bring `right`
    // to 270 although the net turn is 180.
    if (item.rotation.y > 0) right += item.rotation.y;
    else left += item.rotation.y;
    if (right >= 270) {
      right = 0;
      // The increment below makes this -3 within the same pass, so the next three segments see -3,
      // -2 and -1 and are forced; the fourth sees 0 and is free.
      forced = -4;
    }
    if (left <= -270) {
      left = 0;
      forced = -4;
    }
    if (forced < 0) ++forced;
    Points.push_back({Markers(segment, "left"), Markers(segment, "right"), Markers(segment, "center")});
    pickedItems.push_back(index);
    forcedItems.push_back(isForced);
    segments.emplace_back(segment);
    previous = &segment;
  }
  // With a length of 0 there is no last segment: `Size` keeps its value and the end piece goes to
  // the origin.
  if (previous)
    if (GameObject* end = DirectChild(*previous, "end")) Size = end->transform().Position();
  if (runwayEnd) {
    runwayEnd->transform().Position(SetToPosition(previous, *runwayEnd));
    // The end piece is reused, so its rotation returns to identity first; otherwise the turns of
    // successive generations would add up.
    runwayEnd->transform().Rotation(glm::quat(1, 0, 0, 0));
    runwayEnd->transform().Rotate(turn);
  }
  if (buildPath) BuildLanePaths(container);
  return *this;
}

float RunwayGenerator::CenterDistanceOf(size_t segment) const {
  const engine::BezierPath* path = pathCenterCreator ? pathCenterCreator->Path() : nullptr;
  if (!path || segment >= centerAnchors.size() || centerAnchors[segment] < 0) return -1;
  return path->AnchorDistance(static_cast<size_t>(centerAnchors[segment]));
}

// Scans every segment and keeps the nearest anchor. With anchors at 3, 10 and 17, a distance of 12
// gives segment 1; on a tie the earlier one stays. If no segment has a centre marker, the result
// is 0.
int RunwayGenerator::SegmentAt(float along) const {
  const engine::BezierPath* path = pathCenterCreator ? pathCenterCreator->Path() : nullptr;
  if (!path) return -1;
  int found = 0;
  float nearest = 1e30f;
  for (size_t s = 0; s < centerAnchors.size(); ++s) {
    if (centerAnchors[s] < 0) continue;
    const float gap = std::abs(path->AnchorDistance(static_cast<size_t>(centerAnchors[s])) - along);
    if (gap < nearest) {
      nearest = gap;
      found = int(s);
    }
  }
  return found;
}

void RunwayGenerator::BuildLanePaths(GameObject* container) {
  using MarkerList = std::vector<engine::Ref<GameObject>>;
  using Record = ::Points;
  // One row per lane, so a single loop builds all three: the marker name, the list to read from
  // each record and the holder to fill. `Record` names the struct, because inside the class
  // `Points` is the field.
  struct Lane {
    const char* object;
    const char* marker;
    MarkerList Record::*points;
    engine::Ref<engine::PathHolder>* holder;
  };
  const Lane lanes[] = {{"leftObj", "left", &Record::left, &pathLeftCreator},
                        {"centerObj", "center", &Record::center, &pathCenterCreator},
                        {"rightObj", "right", &Record::right, &pathRightCreator}};
  for (const Lane& lane : lanes) {
    GameObject& go = GameObject::Create(lane.object, container ? &container->transform() : nullptr);
    auto& holder = go.AddComponent<engine::PathHolder>();
    *lane.holder = holder;
    std::vector<glm::vec3> anchors;
    auto addPiece = [&](const engine::Ref<GameObject>& piece) {
      if (!piece) return;
      for (GameObject* marker : piece->FindDescendants(lane.marker)) anchors.push_back(marker->transform().Position());
    };
    // Anchors must follow the direction of travel: start piece, segments in laying order, end
    // piece.
    addPiece(runwayStart);
    const bool center = lane.holder == &pathCenterCreator;
    if (center) centerAnchors.assign(Points.size(), -1);
    for (size_t s = 0; s < Points.size(); ++s)
      for (const auto& marker : Points[s].*lane.points) {
        if (!marker) continue;
        // Taken before the push, so it is the index of the marker about to be added. Markers of
        // the start piece count too: if it has two, the first segment's anchor is 2.
        if (center && centerAnchors[s] < 0) centerAnchors[s] = static_cast<int>(anchors.size());
        anchors.push_back(marker->transform().Position());
      }
    addPiece(runwayEnd);
    auto path = engine::BezierPath::FromAnchors(anchors, false, engine::PathSpace::XYZ);
    if (path) path->GlobalNormalsAngle(90);
    else
      engine::Log::Warning("RunwayGenerator on '" + gameObject().Name() + "': lane '" + lane.marker + "' has " +
                           std::to_string(anchors.size()) + " marker(s); it gets no path");
    // The holder is set even when `path` is empty, so the lane still has its holder.
    holder.Path(std::move(path));
  }
}
