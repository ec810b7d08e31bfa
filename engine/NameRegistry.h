#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// The module a registered type belongs to. Lookups by name go from the highest module down: a
/// game's own modules, then Game, Toolkit, Engine; a name hides the same name in lower modules.
enum class Module : int { Engine, Toolkit, Game };
/// The n-th module (0, 1, ...) of a game built on the toolkit, above all of Herd's: such a game
/// registers its types here without touching this enum. A file compiled without HERD_MODULE
/// registers in OwnModule().
constexpr Module OwnModule(int n = 0) { return static_cast<Module>(static_cast<int>(Module::Game) + 1 + n); }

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
/// (and a game built on the toolkit, in its own modules) each register: a higher module may take
/// a name a lower one uses. Any module value is allowed; a module's registry is made on first use.
template <class Entry>
class ModuleRegistry {
 public:
  using ByModule = std::map<int, NameRegistry<Entry>, std::greater<>>;

  static NameRegistry<Entry>& Of(Module module) { return All()[static_cast<int>(module)]; }
  /// Searches the registries from the highest module down.
  static const Entry* Lookup(std::string_view name) {
    for (const auto& [module, registry] : All())
      if (const Entry* entry = registry.Find(name)) return entry;
    return nullptr;
  }
  /// The registries made so far, highest module first.
  static const ByModule& TopDown() { return All(); }

 private:
  static ByModule& All() {
    static ByModule registries;
    return registries;
  }
};

}  // namespace engine
