/*
 * Runs the toolkit's enum-driven state machine inside a real app and checks how it builds its
 * state objects, changes between them, updates them each frame and reports errors. State classes
 * are registered under a prefix plus an enumerator name, and a machine finds them through its
 * prefixName when its object is created. The PhaseState classes write their calls to a journal
 * that the fixture points at its own vector, so many tests compare an exact list of calls. The
 * journal pointer and the construction count are file-wide and are set up again for each test. A
 * machine has to be configured before creation runs, which is why its object is made inactive
 * first.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/Errors.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "support/AppFixture.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/SingletonState.h"
#include "toolkit/StateClasses.h"

namespace {
// Values declared out of order, so that value order and declaration order differ.
enum class Phase : int32_t { Daze = 1, Alive = 0, Walking = 2, Eating = 3, Orphan = 4 };
}  // namespace

// A specialisation of an engine template cannot be declared inside the unnamed namespace, so that
// namespace is closed here and reopened below. It has to come before the machines, whose base
// needs these names.
template <>
struct engine::EnumNames<Phase> {
  // Each name is also the tail of a state class name: with the prefix "TestPhase", Alive looks for
  // "TestPhaseAlive". The list is a function-local static, so it is built on first use and does
  // not depend on the order of static initialisation.
  static const std::vector<std::pair<std::string_view, Phase>>& Names() {
    static const std::vector<std::pair<std::string_view, Phase>> names = {
        {"Daze", Phase::Daze}, {"Alive", Phase::Alive}, {"Walking", Phase::Walking},
        {"Eating", Phase::Eating}, {"Orphan", Phase::Orphan}};
    return names;
  }
};

namespace {

using Pelmor::SingletonStateBase;
using Pelmor::StateBase;

// Null between tests. Note and MixedWalking check it, so a state called while no test is recording
// writes nothing.
std::vector<std::string>* journal = nullptr;
// Counts every PhaseState built, including one that is replaced in the table by a class from a
// higher module.
int constructed = 0;

// PhaseState needs the name for its host pointer, while PhaseMachine takes PhaseState as a
// template argument. The forward declaration breaks that circle, and StateEnter is defined further
// down where PhaseMachine is complete.
class PhaseMachine;

/// The common base of the test states: records every call as "<label>.<call>".
class PhaseState : public StateBase {
 public:
  PhaseState() { ++constructed; }
  virtual std::string Label() const = 0;

  void StateEnter(SingletonStateBase& state) override;
  void StateUpdate(SingletonStateBase&) override { Note("Update"); }
  void StateExit(SingletonStateBase&) override { Note("Exit"); }

  /// The host it was last entered by, as its own type.
  PhaseMachine* host = nullptr;

 protected:
  // Label() is virtual, so the entry names the concrete class that received the call, for example
  // "Walking.Update".
  void Note(const char* call) const {
    if (journal) journal->push_back(Label() + "." + call);
  }
};

class PhaseMachine : public Pelmor::SingletonState<Phase, PhaseState> {
 public:
  // Call this before the object is created. It writes the currentState field directly instead of
  // calling CurrentState(value), so nothing is exited or entered here; creation enters the initial
  // state later.
  void Configure(std::string prefix, Phase initial, bool log) {
    prefixName = std::move(prefix);
    currentState = initial;
    showLog = log;
  }
  /// Set by a test: entering Daze goes on to Walking at once.
  bool dazeMovesOn = false;

  static void Describe(engine::FieldList<PhaseMachine>& f) { DescribeMachine(f); }
};
// Registration lets a content template name the component by its type, as
// MachineSettingsComeFromContent does.
HERD_REGISTER_COMPONENT(PhaseMachine);

// The cast gives null if the caller is some other kind of machine. The host is stored before the
// note, so an override that calls this first can use it straight away.
void PhaseState::StateEnter(SingletonStateBase& state) {
  host = dynamic_cast<PhaseMachine*>(&state);
  Note("Enter");
}

class TestPhaseAlive : public PhaseState {
 public:
  std::string Label() const override { return "Alive"; }
};
class TestPhaseDaze : public PhaseState {
 public:
  std::string Label() const override { return "Daze"; }
  // The base call comes first so that host is set and "Daze.Enter" is noted before the nested
  // change. That change then runs Daze's exit and Walking's entry while this function is still on
  // the stack.
  void StateEnter(SingletonStateBase& state) override {
    PhaseState::StateEnter(state);
    if (host && host->dazeMovesOn) host->CurrentState(Phase::Walking);
  }
};
class TestPhaseWalking : public PhaseState {
 public:
  std::string Label() const override { return "Walking"; }
};
// The label differs from the registered name "TestPhaseEating", which it shares with GameEating,
// so a test can tell which of the two was chosen.
class ToolkitEating : public PhaseState {
 public:
  std::string Label() const override { return "ToolkitEating"; }
};
class GameEating : public PhaseState {
 public:
  std::string Label() const override { return "GameEating"; }
};
/// Only in the toolkit: the first pass finds it and no second pass replaces it.
class ToolkitOnlyWalking : public PhaseState {
 public:
  std::string Label() const override { return "ToolkitOnlyWalking"; }
};
/// A state of another machine: not a PhaseState.
class MismatchAlive : public StateBase {
 public:
  void StateEnter(SingletonStateBase&) override {}
};

// The macro registers a class under its own name. The first three therefore serve the prefix
// "TestPhase", and the last serves only the prefix "Mismatch".
HERD_REGISTER_STATE(TestPhaseAlive);
HERD_REGISTER_STATE(TestPhaseDaze);
HERD_REGISTER_STATE(TestPhaseWalking);
HERD_REGISTER_STATE(MismatchAlive);
// The same class name in both modules: the game's must win.
[[maybe_unused]] const bool toolkitEating =
    Pelmor::StateClasses::Register<ToolkitEating>(engine::Module::Toolkit, "TestPhaseEating");
[[maybe_unused]] const bool gameEating = Pelmor::StateClasses::Register<GameEating>(engine::Module::Game, "TestPhaseEating");
[[maybe_unused]] const bool toolkitWalking =
    Pelmor::StateClasses::Register<ToolkitOnlyWalking>(engine::Module::Toolkit, "ToolkitOnlyWalking");

/// Classes of a game built on the toolkit, in modules of its own: they win over Herd's, the
/// higher own module over the lower.
class OwnEating : public PhaseState {
 public:
  std::string Label() const override { return "OwnEating"; }
};
class SecondOwnEating : public PhaseState {
 public:
  std::string Label() const override { return "SecondOwnEating"; }
};
// Three classes compete for "OwnPhaseEating", one each from the toolkit, the game and an own
// module. The separate prefix keeps them away from machines that use "TestPhase".
[[maybe_unused]] const bool ownToolkitEating =
    Pelmor::StateClasses::Register<ToolkitEating>(engine::Module::Toolkit, "OwnPhaseEating");
[[maybe_unused]] const bool ownGameEating = Pelmor::StateClasses::Register<GameEating>(engine::Module::Game, "OwnPhaseEating");
[[maybe_unused]] const bool ownEating = Pelmor::StateClasses::Register<OwnEating>(engine::OwnModule(), "OwnPhaseEating");
// Here the game competes with own modules 0 and 1 for "SecondPhaseEating", and the class from
// module 1 has to win.
[[maybe_unused]] const bool ownGameWalking = Pelmor::StateClasses::Register<GameEating>(engine::Module::Game, "SecondPhaseEating");
[[maybe_unused]] const bool ownFirstEating = Pelmor::StateClasses::Register<OwnEating>(engine::OwnModule(0), "SecondPhaseEating");
[[maybe_unused]] const bool ownSecondEating =
    Pelmor::StateClasses::Register<SecondOwnEating>(engine::OwnModule(1), "SecondPhaseEating");

/// A machine whose states differ in having an update: Alive and Daze have none, Walking notes
/// each update and, when asked, ends its walk from one.
class MixedState : public StateBase {
 public:
  void StateEnter(SingletonStateBase&) override {}
};
class MixedMachine : public Pelmor::SingletonState<Phase, MixedState> {
 public:
  // Leaves the initial state at its default, the enumerator of value zero, so the machine starts
  // in Alive.
  void Configure() { prefixName = "Mixed"; }
  /// Set by a test: Walking's next update changes the state to this.
  std::optional<Phase> walkEndsIn;
  static void Describe(engine::FieldList<MixedMachine>& f) { DescribeMachine(f); }
};
HERD_REGISTER_COMPONENT(MixedMachine);

// Inherits the update of StateBase without overriding it, which is what makes it a state without
// an update.
class MixedAlive : public MixedState {};
class MixedDaze : public MixedState {};
class MixedWalking : public MixedState {
 public:
  // The request is copied and cleared before the change, so it acts once. With Walking as the
  // target, the first frame notes an update and re-enters Walking, and the second frame only notes
  // an update.
  void StateUpdate(SingletonStateBase& state) override {
    if (journal) journal->push_back("Walking.Update");
    auto& machine = static_cast<MixedMachine&>(state);
    if (!machine.walkEndsIn) return;
    const Phase next = *machine.walkEndsIn;
    machine.walkEndsIn.reset();
    machine.CurrentState(next);
  }
};
HERD_REGISTER_STATE(MixedAlive);
HERD_REGISTER_STATE(MixedDaze);
HERD_REGISTER_STATE(MixedWalking);

using Journal = std::vector<std::string>;

class SingletonStateTest : public herd::test::AppTest {
 protected:
  // The journal and the count are set before the app starts, so nothing left by an earlier test
  // can leak into this one.
  void SetUp() override {
    AppTest::SetUp();
    journal = &calls;
    constructed = 0;
    StartApp();
  }
  // The base tears down first, while the journal still points at a living vector. The pointer is
  // then cleared because calls is destroyed with the fixture.
  void TearDown() override {
    AppTest::TearDown();
    journal = nullptr;
  }

  /// A machine on a new object, created (OnCreate run) before this returns.
  PhaseMachine& MakeMachine(Phase initial = Phase::Alive, bool log = false, std::string prefix = "TestPhase") {
    // An inactive object holds creation back. Without that, AddComponent would build the table and
    // enter a state before Configure had set the prefix and the initial value.
    engine::GameObject& go = engine::GameObject::Create("Sheep");
    go.SetActive(false);
    PhaseMachine& m = go.AddComponent<PhaseMachine>();
    m.Configure(std::move(prefix), initial, log);
    go.SetActive(true);
    return m;
  }

  // Builds the expected log text independently of the machine.
  // LogLineNamesOldAndNewValueInTheirColours checks this helper against a full literal.
  static std::string Line(const char* from, const char* to) {
    return std::string("Change type from \"<color=#00FFFF>") + from + "</color>\" to \"<color=#00FF00>" + to +
           "</color>\" .";
  }

  Journal calls;
};

// The keys come back in name order, not value order: Eating (3) stands before Walking (2). Orphan
// is absent because no class is registered as "TestPhaseOrphan".
TEST_F(SingletonStateTest, CreationBuildsOneObjectPerStateWithAClassAndEntersTheInitialStateOnce) {
  PhaseMachine& m = MakeMachine(Phase::Alive);
  EXPECT_EQ(calls, (Journal{"Alive.Enter"}));
  EXPECT_EQ(m.CurrentState(), Phase::Alive);
  ASSERT_NE(m.Current, nullptr);
  EXPECT_EQ(m.Current->Label(), "Alive");
  EXPECT_EQ(m.Current->host, &m);
  std::vector<std::string> keys;
  for (const auto& [name, state] : m.StateDict()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alive", "Daze", "Eating", "Walking"}));
}

TEST_F(SingletonStateTest, TransitionsExitTheOldObjectThenEnterTheNew) {
  struct Case {
    Phase to;
    Journal calls;
  };
  // The rows run in order on one machine, so each starts in the state the row above it reached.
  // Reordering them changes the expected exits.
  const Case cases[] = {
      {Phase::Walking, {"Alive.Exit", "Walking.Enter"}},
      {Phase::Walking, {"Walking.Exit", "Walking.Enter"}},  // the same value runs both again
      {Phase::Daze, {"Walking.Exit", "Daze.Enter"}},
      {Phase::Eating, {"Daze.Exit", "GameEating.Enter"}},
      {Phase::Alive, {"GameEating.Exit", "Alive.Enter"}},
  };
  PhaseMachine& m = MakeMachine(Phase::Alive);
  for (const Case& c : cases) {
    SCOPED_TRACE(PhaseMachine::NameOf(c.to));
    calls.clear();
    m.CurrentState(c.to);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(m.CurrentState(), c.to);
    EXPECT_EQ(m.Current, m.StateDict().at(PhaseMachine::NameOf(c.to)).get());
  }
  // Counted after all five changes, so it also shows that a change builds no new object.
  EXPECT_EQ(constructed, 5);  // four of the table and the toolkit's Eating the game's replaced
}

TEST_F(SingletonStateTest, StateObjectsAreReusedAcrossEntriesAndHidingAndNotExitedOnDestruction) {
  PhaseMachine& m = MakeMachine(Phase::Alive);
  PhaseState* walking = m.StateDict().at("Walking").get();
  // Taken after creation, so the later comparison covers only the changes and the hiding.
  const int made = constructed;
  m.CurrentState(Phase::Walking);
  m.gameObject().SetActive(false);
  m.gameObject().SetActive(true);
  m.CurrentState(Phase::Daze);
  m.CurrentState(Phase::Walking);
  EXPECT_EQ(m.Current, walking);
  EXPECT_EQ(constructed, made);
  calls.clear();
  // Destroys at once, without waiting for a frame. The machine is gone after this line, so only
  // the journal is read.
  engine::DestroyNow(m.gameObject());
  EXPECT_TRUE(calls.empty());
}

TEST_F(SingletonStateTest, EveryFrameUpdatesTheCurrentStateWhileShown) {
  PhaseMachine& m = MakeMachine(Phase::Alive);
  m.CurrentState(Phase::Walking);
  // Drops the entries written by creation and by the change to Walking, leaving only what the
  // frames add.
  calls.clear();
  Step(2);
  EXPECT_EQ(calls, (Journal{"Walking.Update", "Walking.Update"}));
  calls.clear();
  m.gameObject().SetActive(false);
  Step(2);
  EXPECT_TRUE(calls.empty());
  m.CurrentState(Phase::Daze);  // a hidden machine still changes
  EXPECT_EQ(calls, (Journal{"Walking.Exit", "Daze.Enter"}));
}

// The machine stops calling a state found without an update; the fault to catch is that
// knowledge sticking to the machine, or to the wrong state, after a change.
TEST_F(SingletonStateTest, StatesWithoutAnUpdateAreLeftOutUntilTheStateChanges) {
  struct Case {
    const char* what;
    std::optional<Phase> to;  // a change before the frames, if any
    std::optional<Phase> walkEndsIn;
    Journal updates;  // over two frames
  };
  // The rows share one machine, and each depends on the state left by the row above. In the row
  // that ends in Alive, the first frame notes an update and changes state, so the second frame
  // notes nothing and one entry remains.
  const Case cases[] = {
      {"the initial state has none", {}, {}, {}},
      {"one with an update", Phase::Walking, {}, {"Walking.Update", "Walking.Update"}},
      {"back to one without", Phase::Alive, {}, {}},
      {"again to one with", Phase::Walking, {}, {"Walking.Update", "Walking.Update"}},
      {"another without, never asked before", Phase::Daze, {}, {}},
      {"with, then a change from its update", Phase::Walking, Phase::Alive, {"Walking.Update"}},
      {"from its update to itself", Phase::Walking, Phase::Walking, {"Walking.Update", "Walking.Update"}},
  };
  engine::GameObject& go = engine::GameObject::Create("Sheep");
  go.SetActive(false);
  MixedMachine& m = go.AddComponent<MixedMachine>();
  m.Configure();
  go.SetActive(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The change comes before walkEndsIn is set, and the journal is cleared last, so the list
    // holds nothing but the updates of the two frames.
    if (c.to) m.CurrentState(*c.to);
    m.walkEndsIn = c.walkEndsIn;
    calls.clear();
    Step(2);
    EXPECT_EQ(calls, c.updates);
  }
}

TEST_F(SingletonStateTest, AChangeFromAnEntryRunsToItsEndBeforeTheCallerGoesOn) {
  PhaseMachine& m = MakeMachine(Phase::Alive, /*log=*/true);
  m.dazeMovesOn = true;
  // Starts after creation, so the line for the initial entry is not captured. The expected order
  // shows that the line for a change is written before the new state is entered; otherwise the
  // nested change would be logged first.
  engine::LogCapture log;
  calls.clear();
  m.CurrentState(Phase::Daze);
  EXPECT_EQ(calls, (Journal{"Alive.Exit", "Daze.Enter", "Daze.Exit", "Walking.Enter"}));
  EXPECT_EQ(m.CurrentState(), Phase::Walking);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{Line("Alive", "Daze"), Line("Daze", "Walking")}));
}

TEST_F(SingletonStateTest, LogLineNamesOldAndNewValueInTheirColours) {
  // Starts before creation, because the initial entry is logged too, as a change from Alive to
  // Alive.
  engine::LogCapture log;
  PhaseMachine& m = MakeMachine(Phase::Alive, /*log=*/true);
  m.CurrentState(Phase::Walking);
  m.CurrentState(Phase::Walking);
  EXPECT_EQ(log.Texts(engine::LogLevel::Info),
            (std::vector<std::string>{Line("Alive", "Alive"), Line("Alive", "Walking"), Line("Walking", "Walking")}));
  EXPECT_EQ(Line("Alive", "Walking"),
            "Change type from \"<color=#00FFFF>Alive</color>\" to \"<color=#00FF00>Walking</color>\" .");
}

TEST_F(SingletonStateTest, WithoutShowLogNothingIsWritten) {
  // Also covers creation, which would write a line of its own if showLog were set.
  engine::LogCapture log;
  PhaseMachine& m = MakeMachine(Phase::Alive, /*log=*/false);
  m.CurrentState(Phase::Walking);
  m.CurrentState(Phase::Daze);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SingletonStateTest, TheGameModuleClassWinsOverTheToolkitsAndToolkitOnlyClassesAreFound) {
  PhaseMachine& m = MakeMachine(Phase::Eating);
  EXPECT_EQ(m.Current->Label(), "GameEating");
  // The prefix "ToolkitOnly" matches one registered class, "ToolkitOnlyWalking". The other four
  // names find nothing and are left out of the table, hence the size of 1.
  PhaseMachine& other = MakeMachine(Phase::Walking, false, "ToolkitOnly");
  EXPECT_EQ(other.Current->Label(), "ToolkitOnlyWalking");
  EXPECT_EQ(other.StateDict().size(), 1u);
}

TEST_F(SingletonStateTest, AGamesOwnModulesWinOverHerdsAndTheHigherOverTheLower) {
  EXPECT_EQ(MakeMachine(Phase::Eating, false, "OwnPhase").Current->Label(), "OwnEating");
  EXPECT_EQ(MakeMachine(Phase::Eating, false, "SecondPhase").Current->Label(), "SecondOwnEating");
  // Herd's own machines see none of it.
  EXPECT_EQ(MakeMachine(Phase::Eating).Current->Label(), "GameEating");
}

TEST_F(SingletonStateTest, ChangingToAValueWithoutAClassFailsBeforeLeavingTheOldState) {
  PhaseMachine& m = MakeMachine(Phase::Alive);
  m.CurrentState(Phase::Walking);
  PhaseState* walking = m.Current;
  calls.clear();
  // The lookup has to fail before the exit call. If the old state were left first, the machine
  // would hold a state that had already been exited, and the next change would exit it again.
  EXPECT_THROW(m.CurrentState(Phase::Orphan), std::out_of_range);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m.CurrentState(), Phase::Walking);
  EXPECT_EQ(m.Current, walking);
  // Still the entered state: the next change leaves it once.
  m.CurrentState(Phase::Alive);
  EXPECT_EQ(calls, (Journal{"Walking.Exit", "Alive.Enter"}));
}

// Creation does not pass the failure on to the caller: MakeMachine returns normally and one error
// line is logged. The four states with a class stay in the table, so the machine could still be
// changed to one of them.
TEST_F(SingletonStateTest, AnInitialValueWithoutAClassFailsAtCreationButKeepsTheTable) {
  engine::LogCapture log;
  PhaseMachine& m = MakeMachine(Phase::Orphan);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m.Current, nullptr);
  EXPECT_EQ(m.StateDict().size(), 4u);
  ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find(
                "no state object for 'Orphan' (expected a state class named 'TestPhaseOrphan')"),
            std::string::npos)
      << log.Texts(engine::LogLevel::Error)[0];
  Step(2);  // no current object: the per-frame hook does nothing
  EXPECT_TRUE(calls.empty());
}

// The name "MismatchAlive" is found, but the class does not derive from PhaseState. This differs
// from a missing class, which is skipped without an error while the table is built.
TEST_F(SingletonStateTest, AClassOfTheWrongBaseIsACastErrorThatStoresNothingAndEntersNothing) {
  engine::LogCapture log;
  PhaseMachine& m = MakeMachine(Phase::Alive, false, "Mismatch");
  EXPECT_TRUE(m.StateDict().empty());
  EXPECT_EQ(m.Current, nullptr);
  ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("state class 'MismatchAlive' is not a PhaseState"),
            std::string::npos)
      << log.Texts(engine::LogLevel::Error)[0];
  Step(2);
  EXPECT_TRUE(calls.empty());
}

// The module lookup goes by exact name: "com.pelmor" finds nothing, while "com.Pelmor.tools" is
// the toolkit. LoadCheck then answers with the game's module.
TEST_F(SingletonStateTest, TheMissingModuleIsNotAnErrorTheGameModuleServes) {
  EXPECT_FALSE(Pelmor::StateClasses::ModuleNamed("com.pelmor").has_value());
  EXPECT_EQ(Pelmor::StateClasses::ModuleNamed("com.Pelmor.tools"), engine::Module::Toolkit);
  engine::LogCapture log;
  EXPECT_EQ(Pelmor::StateClasses::LoadCheck(), engine::Module::Game);
  EXPECT_TRUE(log.Lines().empty());  // the console, not the game's log
}

TEST_F(SingletonStateTest, ToDictionaryListsEveryNameInValueOrder) {
  // The argument only selects the enumeration; its value does not shorten the list. The order
  // follows the values 0 to 4, although Daze is declared and named first.
  const auto table = Pelmor::PelmorExtensions::ToDictionary(Phase::Walking);
  std::vector<std::string> keys;
  for (const auto& [name, value] : table) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"Alive", "Daze", "Walking", "Eating", "Orphan"}));
}

TEST_F(SingletonStateTest, ToClassMakesNewObjectsOnlyForKeysWithAClass) {
  const auto table = Pelmor::PelmorExtensions::ToDictionary(Phase::Alive);
  // Two calls with the same table give separate objects, so two machines with the same prefix do
  // not share state objects.
  auto first = Pelmor::PelmorExtensions::ToClass<PhaseState>(table, "TestPhase");
  auto second = Pelmor::PelmorExtensions::ToClass<PhaseState>(table, "TestPhase");
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(first.count("Orphan"), 0u);
  EXPECT_NE(first.at("Alive").get(), second.at("Alive").get());
  EXPECT_TRUE(Pelmor::PelmorExtensions::ToClass<PhaseState>(table, "testphase").empty());  // case-sensitive
}

TEST_F(SingletonStateTest, TheDefaultStateRoutineEndsAtOnce) {
  PhaseMachine& m = MakeMachine(Phase::Alive);
  // The routine finishes inside StartRoutine, so the handle is already idle without a frame having
  // run.
  engine::RoutineHandle handle = m.StartRoutine(m.Current->Coroutine());
  EXPECT_FALSE(handle.Running());
}

TEST_F(SingletonStateTest, MachineSettingsComeFromContent) {
  // An enumerator is written by name in content. These fields do the work of Configure, and they
  // are in place before creation enters Walking and logs it.
  content.Write("templates/goat.json", R"({"name": "Goat", "components": [{"type": "PhaseMachine",
      "fields": {"prefixName": "TestPhase", "currentState": "Walking", "showLog": true}}]})");
  engine::LogCapture log;
  engine::GameObject& goat = engine::Content::Instantiate("templates/goat.json");
  EXPECT_EQ(goat.GetComponent<PhaseMachine>()->CurrentState(), Phase::Walking);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{Line("Walking", "Walking")}));

  content.Write("templates/bad.json", R"({"name": "Bad", "components": [{"type": "PhaseMachine",
      "fields": {"currentState": "Sleeping"}}]})");
  // An unknown enumerator name is refused when the template is loaded, before any object is
  // instantiated from it.
  EXPECT_THROW(engine::Content::Template("templates/bad.json"), engine::ContentError);
}

// Daze comes first both in the declaration and in the name list, so starting in Alive shows that
// the value zero decides and not the position.
TEST_F(SingletonStateTest, WithoutSettingsTheInitialValueIsTheEnumeratorOfValueZero) {
  content.Write("templates/lamb.json", R"({"name": "Lamb", "components": [{"type": "PhaseMachine",
      "fields": {"prefixName": "TestPhase"}}]})");
  engine::GameObject& lamb = engine::Content::Instantiate("templates/lamb.json");
  EXPECT_EQ(lamb.GetComponent<PhaseMachine>()->CurrentState(), Phase::Alive);
  EXPECT_EQ(calls, (Journal{"Alive.Enter"}));
}

}  // namespace
