#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Registry.h"
#include "engine/Result.h"

namespace engine {

/// One asset of a package: its name, its type as content names it and its fields, undecoded.
struct PackageAsset {
  std::string name;
  std::string type;
  Json fields;
};

/// A file of assets shipped beside the content: {"assets": [{"name": ..., "type": ...,
/// "fields": {...}}]}, "type" required, no other keys. Loaded once per application and file
/// (Load caches it); typed assets are decoded on first request and the same objects are handed
/// out after that. Main thread only.
class AssetPackage {
 public:
  /// The package at `file` (a file path, not a content path). Fails with one line naming the file
  /// and what is wrong; nothing is cached then.
  static Result<std::shared_ptr<const AssetPackage>> Load(const std::filesystem::path& file);

  const std::string& File() const { return file_; }
  const std::vector<PackageAsset>& Assets() const { return assets_; }

  /// Every asset whose type is exactly T (its content name, not a base), decoded, in package
  /// order. Fails with the content error line of the first asset that does not read as a T.
  template <class T>
  Result<std::vector<std::shared_ptr<const T>>> AssetsOf() const {
    const std::string typeName = detail::ShortTypeName(typeid(T).name());
    auto& decoded = decoded_[typeid(T)];
    if (decoded.empty()) {
      std::vector<std::shared_ptr<const void>> made;
      for (size_t i = 0; i < assets_.size(); ++i) {
        if (assets_[i].type != typeName) continue;
        LoadContext ctx(file_);
        auto a = ctx.Key("assets");
        auto index = ctx.Index(i);
        auto f = ctx.Key("fields");
        auto value = std::make_shared<T>();
        try {
          ReadRecord(assets_[i].fields, *value, ctx, typeName);
        } catch (const ContentError& e) {
          return Failure{e.what()};
        }
        made.push_back(std::move(value));
      }
      decoded = std::move(made);
    }
    std::vector<std::shared_ptr<const T>> out;
    for (const auto& v : decoded) out.push_back(std::static_pointer_cast<const T>(v));
    return out;
  }

 private:
  std::string file_;
  std::vector<PackageAsset> assets_;
  mutable std::map<std::type_index, std::vector<std::shared_ptr<const void>>> decoded_;
};

}  // namespace engine
