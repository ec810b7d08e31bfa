#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// The module a registered type belongs to. Lookups by name try Game, then Toolkit, then Engine.
enum class Module { Engine, Toolkit, Game };

/// Entries of one kind by name, in registration order. Registering a name again replaces its
/// entry in place. The addresses `Find` hands out stay valid as later entries arrive (loaded
/// content keeps them). Filled by static initialisers; read on the main thread.
template <class Entry>
class NameRegistry {
 public:
  /// The entry now registered under `name`.
  Entry& Add(std::string name, Entry entry) {
    if (auto it = index_.find(name); it != index_.end()) {
      entries_[it->second].second = std::move(entry);
      return entries_[it->second].second;
    }
    index_.emplace(name, entries_.size());
    return entries_.emplace_back(std::move(name), std::move(entry)).second;
  }
  /// The entry registered under exactly `name` (case-sensitive), or nullptr.
  const Entry* Find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  /// The names in registration order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) names.push_back(name);
    return names;
  }
  /// Calls `each(name, entry)` in registration order.
  template <class Each>
  void ForEach(Each&& each) const {
    for (const auto& [name, entry] : entries_) each(name, entry);
  }

 private:
  std::deque<std::pair<std::string, Entry>> entries_;  // a deque: adding moves no entry
  std::map<std::string, size_t, std::less<>> index_;
};

/// One NameRegistry per module, for a kind of type that the engine, the toolkit and the game
/// each register: a game type may take a name a lower module already uses.
template <class Entry>
class ModuleRegistry {
 public:
  static NameRegistry<Entry>& Of(Module module) {
    static NameRegistry<Entry> registries[3];
    return registries[static_cast<int>(module)];
  }
  /// Searches the game, toolkit and engine registries in that order.
  static const Entry* Lookup(std::string_view name) {
    for (Module m : {Module::Game, Module::Toolkit, Module::Engine})
      if (const Entry* entry = Of(m).Find(name)) return entry;
    return nullptr;
  }
};

}  // namespace engine
