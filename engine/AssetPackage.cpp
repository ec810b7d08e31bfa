/*
 * Reads a JSON package into a list of undecoded assets, checking its shape on the way and
 * returning a Failure at the first mismatch. The running application's cache, if there is one, is
 * asked first and filled only after the whole file has passed.
 */
#include "engine/AssetPackage.h"

#include <fstream>

#include "engine/AssetCache.h"

namespace engine {

Result<std::shared_ptr<const AssetPackage>> AssetPackage::Load(const std::filesystem::path& file) {
  // Links and dots are resolved as far as the path exists, so different spellings meet in one
  // cache entry.
  const std::string key = std::filesystem::weakly_canonical(file).string();
  AssetCache* cache = AssetCache::Current();
  if (cache)
    if (auto found = cache->Find<AssetPackage>(key)) return found;

  std::ifstream in(file);
  if (!in) return Failure{file.string() + ": no asset package there"};
  // The last argument turns parse exceptions off: malformed text comes back as a discarded value,
  // tested next.
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded()) return Failure{file.string() + ": not JSON"};
  if (!j.is_object() || !j.contains("assets") || !j["assets"].is_array())
    return Failure{file.string() + ": $: expected an object with an \"assets\" array"};
  auto package = std::make_shared<AssetPackage>();
  package->file_ = file.string();
  for (size_t i = 0; i < j["assets"].size(); ++i) {
    const Json& a = j["assets"][i];
    const std::string where = file.string() + ": $.assets[" + std::to_string(i) + "]";
    if (!a.is_object() || !a.contains("type") || !a["type"].is_string())
      return Failure{where + ": expected an object with a \"type\" string"};
    PackageAsset asset;
    asset.type = a["type"].get<std::string>();
    if (a.contains("name")) {
      if (!a["name"].is_string()) return Failure{where + ".name: expected a string"};
      asset.name = a["name"].get<std::string>();
    }
    // An asset without fields gets an empty object.
    asset.fields = a.value("fields", Json::object());
    package->assets_.push_back(std::move(asset));
  }
  std::shared_ptr<const AssetPackage> loaded = package;
  if (cache) cache->Store<AssetPackage>(key, loaded);
  return loaded;
}

}  // namespace engine
