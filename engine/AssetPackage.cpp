/*
 * Loads a package file into one shared, read-only AssetPackage. Load asks the application's cache
 * first, then opens and parses the file and lets PackageFile's field list fill a plain record. The
 * package is made and cached after the last check has passed, so a failed load is tried afresh on
 * the next call.
 */
#include "engine/AssetPackage.h"

#include <fstream>

#include "engine/AssetCache.h"

namespace engine {

namespace {

/// A package file as its field lists read it.
struct PackageFile {
  std::vector<PackageAsset> assets;

  static void Describe(FieldList<PackageFile>& f) {
    FieldList<PackageAsset> asset;
    asset.Field("name", &PackageAsset::name);
    asset.Field("type", &PackageAsset::type).Required({}, MissingAt::Record);
    // Decoded later, by the type that asks for it.
    asset.Custom("fields", [](PackageAsset& a, const Json& j, LoadContext&) { a.fields = j; });
    asset.Form({"an asset object {\"name\", \"type\", \"fields\"}", "asset"});
    f.Records("assets", &PackageFile::assets, std::move(asset), "an array of assets").Required({}, MissingAt::Record);
    f.Form({"an object with an \"assets\" array", "package"});
  }
};

}  // namespace

Result<std::shared_ptr<const AssetPackage>> AssetPackage::Load(const std::filesystem::path& file) {
  // weakly_canonical also takes a path whose file is missing, so such a path still reaches the
  // open below and gets its message.
  const std::string key = std::filesystem::weakly_canonical(file).string();
  AssetCache* cache = AssetCache::Current();
  if (cache)
    if (auto found = cache->Find<AssetPackage>(key)) return found;

  std::ifstream in(file);
  if (!in) return Failure{file.string() + ": no asset package there"};
  // With exceptions switched off, bad text yields a discarded value.
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded()) return Failure{file.string() + ": not JSON"};
  PackageFile read;
  LoadContext ctx(file.string());
  try {
    ReadRecord(j, read, ctx, "PackageFile");
  } catch (const ContentError& e) {
    return Failure{e.what()};
  }
  auto package = std::make_shared<AssetPackage>();
  package->file_ = file.string();
  package->assets_ = std::move(read.assets);
  std::shared_ptr<const AssetPackage> loaded = package;
  if (cache) cache->Store<AssetPackage>(key, loaded);
  return loaded;
}

}  // namespace engine
