#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "toolkit/PelmorExtensions.h"
#include "toolkit/PelmorStringExtensions.h"
#include "toolkit/StateBase.h"

namespace Pelmor {

/// A component whose behaviour is one state object per value of the enumeration T (which
/// needs engine::EnumNames<T>); TM is the common base of its state classes.
///
/// OnCreate builds the state table (one object per enumerator whose class `prefixName` +
/// enumerator name is registered, see PelmorExtensions::ToClass), then enters the state in
/// `currentState`. Writing CurrentState leaves the current object and enters the new one, every
/// time, also for the value already current; changes are not queued, so a change made from an
/// entry or exit runs to its end before its caller goes on. Every frame the current object gets
/// StateUpdate, unless it was found to have none of its own. The objects live as long as the
/// component and are reused for every entry; no StateExit runs when the component is destroyed.
///
/// Failures: a class found that is not a TM throws engine::InvalidCastError from OnCreate (the
/// table is not stored, no state is entered); a change to a value without a class throws
/// std::out_of_range before anything changes: the old state stays current and entered.
template <class T, class TM>
class SingletonState : public SingletonStateBase {
  static_assert(engine::NamedEnum<T>, "the states are an enumeration with engine::EnumNames");
  static_assert(std::is_base_of_v<StateBase, TM>, "state classes derive from StateBase");

 public:
  using StateType = T;
  using StateClass = TM;

  /// The state object of `currentState`; none until the first change. Written only by changes.
  TM* Current = nullptr;

  T CurrentState() const { return currentState; }
  void CurrentState(T type) { ChangeType(type); }

  /// The state objects by enumerator name.
  const std::map<std::string, std::unique_ptr<TM>>& StateDict() const { return stateDict; }

  /// The enumerator's name as declared, or its number when it has none.
  static std::string NameOf(T value) {
    for (const auto& [name, v] : engine::EnumNames<T>::Names())
      if (v == value) return std::string(name);
    return std::to_string(static_cast<long long>(value));
  }

  /// Adds the machine's serialised fields to a host's field list: "prefixName", "currentState"
  /// (the initial value; the enumerator with value 0 when absent) and "showLog".
  template <class Owner>
  static void DescribeMachine(engine::FieldList<Owner>& f) {
    f.Field("prefixName", &SingletonState::prefixName);
    f.Field("currentState", &SingletonState::currentState);
    f.Field("showLog", &SingletonState::showLog);
  }

 protected:
  void OnCreate() override {
    auto table = PelmorExtensions::ToClass<TM>(PelmorExtensions::ToDictionary(currentState), prefixName);
    stateDict = std::move(table);
    ChangeType(currentState);
  }

  void OnFrame() override {
    if (!currentUpdates_) return;
    TM* state = Current;
    state->StateUpdate(*this);
    if (state == Current && state->NoUpdate()) currentUpdates_ = false;
  }

  T currentState = static_cast<T>(0);
  /// Writes one line per change.
  bool showLog = false;
  std::map<std::string, std::unique_ptr<TM>> stateDict;

 private:
  void ChangeType(T type) {
    // Looked up before the old state is left: a value without a class must not leave the old
    // state exited yet current, updated every frame and exited again by the next change.
    const std::string name = NameOf(type);
    auto found = stateDict.find(name);
    if (found == stateDict.end())
      throw std::out_of_range(TypeName() + " on '" + Name() + "': no state object for '" + name +
                              "' (expected a state class named '" + prefixName + name + "')");
    if (Current) Current->StateExit(*this);
    if (showLog)
      engine::Log::Info("Change type from \"" + PelmorStringExtensions::AddColor(NameOf(currentState), {0, 1, 1, 1}) +
                        "\" to \"" + PelmorStringExtensions::AddColor(NameOf(type), {0, 1, 0, 1}) + "\" .");
    currentState = type;
    Current = found->second.get();
    // Set before the entry, which may change the state again.
    currentUpdates_ = Current && !Current->NoUpdate();
    if (Current) Current->StateEnter(*this);
  }
};

}  // namespace Pelmor
