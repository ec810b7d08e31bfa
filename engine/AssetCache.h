#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <utility>

#include "engine/Application.h"

namespace engine {

/// Every asset an application has read from its content folder (templates, settings assets,
/// animator controllers, graphs), one entry per file and type, kept until the application ends.
/// An application owns its cache: a new one reads its content afresh, and no test clears a cache
/// by hand. Without a running application nothing is cached.
///
/// Main thread only.
class AssetCache final : public Service {
 public:
  /// The cache of the running application; null when there is none.
  static AssetCache* Current() {
    return Application::Exists() ? &Application::Current().GetService<AssetCache>() : nullptr;
  }
  /// The key a content path is cached under: the file it resolves to, so two spellings of one
  /// file share an entry.
  static std::string Key(const std::string& contentPath);

  /// The T read for `key`, or null.
  template <class T>
  std::shared_ptr<const T> Find(const std::string& key) const {
    auto it = assets_.find({key, typeid(T)});
    return it == assets_.end() ? nullptr : std::static_pointer_cast<const T>(it->second);
  }
  template <class T>
  void Store(const std::string& key, std::shared_ptr<const T> asset) {
    assets_[{key, typeid(T)}] = std::move(asset);
  }

  /// The T cached for `contentPath`, else `load()`'s, cached once it returns (a throwing load
  /// caches nothing). Without an application every call loads.
  template <class T, class Load>
  static std::shared_ptr<const T> Get(const std::string& contentPath, Load&& load) {
    AssetCache* cache = Current();
    if (!cache) return load();
    const std::string key = Key(contentPath);
    if (auto found = cache->Find<T>(key)) return found;
    std::shared_ptr<const T> made = load();
    cache->Store<T>(key, made);
    return made;
  }

  /// Forgets every asset, so the next use reads its file again (content edited while running).
  void Clear() { assets_.clear(); }

  /// Templates whose check is under way, by key: a template that names itself through another
  /// is checked once.
  std::set<std::string>& TemplatesInCheck() { return inCheck_; }

 private:
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<const void>> assets_;
  std::set<std::string> inCheck_;
};

}  // namespace engine
