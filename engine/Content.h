#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/AssetCache.h"
#include "engine/Registry.h"
#include "engine/Scene.h"

namespace engine {

class Application;
class Transform;

/// How a template's own transform reads when its copy is made under a parent.
enum class Placement { Local, World };

/// A template: the description of one root object as read from its file. Instantiating builds a
/// fresh copy from it: fields as written, no run-time state.
struct ObjectDesc {
  std::string file;  // content path, for messages
  Json json;
  /// The root object's name.
  std::string Name() const;
};

/// A component a load built, with the entry it was built from: tools that report on or edit
/// what a file writes (check-content, the level list editor) take it from the loader rather than
/// walking the file's JSON again.
struct ComponentEntry {
  Component* component = nullptr;
  /// The content path of the file the entry is written in: the scene's, or a template's.
  std::string file;
  /// The entry's JSON path in that file: "$.objects[4].components[0]".
  std::string where;
  /// The entry as written: {"type": ..., "fields": {...}}.
  Json json;
};

/// What a tool asks of a scene load beyond what the game needs.
struct SceneLoadOptions {
  /// False skips the components' own `CheckContent`, for editing tools, which must open a scene
  /// the game refuses; everything else is checked as always.
  bool componentChecks = true;
  /// Lists every component built in `LoadedScene::components`.
  bool listComponents = false;
};

struct LoadedScene {
  std::unique_ptr<Scene> scene;
  /// Each root with the active flag its file gives; roots are built inactive and woken later.
  std::vector<std::pair<GameObject*, bool>> roots;
  /// With `SceneLoadOptions::listComponents`, every component in the order the load built it
  /// (an object's template first, then its own components, then its children).
  std::vector<ComponentEntry> components;
};

/// Reads content files (scenes, templates, settings assets) from the content folder.
///
/// Object entries: {"name", "active", "layer" (index or name), "tag", "transform": {"position",
/// "rotation" (Euler degrees), "scale" (number or 3 numbers)}, "components": [{"type", "fields"}],
/// "children": [...]}; or {"template": "<path>", ...} to place a template with the same keys as
/// overrides (and "components" added). Every error is a ContentError naming the file, the JSON
/// path and what was expected, thrown before anything is woken; nothing built stays behind.
class Content {
 public:
  /// [Limit: levels] How deep object entries may nest (children and placed templates together);
  /// a deeper file is refused where it passes the limit.
  static constexpr int kMaxObjectDepth = 64;
  /// [Limit: m] How far from its parent a file may place an object, on each axis; past it floats
  /// lose the centimetre, and the runner's checks walk a path that long.
  static constexpr double kMaxOffset = 1e5;
  /// [Limit: factor] The largest scale a file may give an object, either way (negative mirrors).
  static constexpr double kMaxScale = 1e4;

  /// The file of a content path. Throws ContentError for a path that is absolute or leaves the
  /// content folder.
  static std::filesystem::path Resolve(const std::string& contentPath);
  /// Parses a JSON file of the content folder; a directory, device or malformed file is a
  /// ContentError.
  static Json ReadJson(const std::string& contentPath);
  /// Content JSON texts parsed so far by this process (files and scenes alike): a reload that
  /// builds from what is kept adds none.
  static std::size_t JsonParses();
  static std::vector<std::string> ReadBuildList(const std::filesystem::path& contentDir);

  /// Builds a scene file aside, not woken. The parsed file is kept per application (by path) and
  /// parsed again only when its text changed; every load builds afresh from it.
  static LoadedScene LoadScene(Application& app, const std::filesystem::path& contentPath, int buildIndex,
                               SceneLoadOptions options = {});
  /// Activates built roots as their files say: OnCreate and OnEnabled run.
  static void Wake(const std::vector<std::pair<GameObject*, bool>>& roots);

  /// A template, read and checked once per application (cached by path).
  static std::shared_ptr<const ObjectDesc> Template(const std::string& contentPath);
  /// Builds a copy of a template under `parent` (or as a root of the active scene) and wakes it.
  /// With Placement::Local the template's position, rotation and scale are taken relative to
  /// `parent`; with Placement::World they are where the copy stands in the world.
  static GameObject& Instantiate(const ObjectDesc& desc, Transform* parent = nullptr,
                                 Placement placement = Placement::Local);
  static GameObject& Instantiate(const std::string& templatePath, Transform* parent = nullptr,
                                 Placement placement = Placement::Local);

  /// A settings asset ({"type": name, "fields": {...}}, or the fields alone), cached by path and
  /// type.
  template <class T>
  static std::shared_ptr<const T> Asset(const std::string& contentPath);

 private:
  /// Reads an asset file of type `typeName` and hands its fields to `make`; nothing cached.
  static std::shared_ptr<const void> ReadAsset(const std::string& contentPath, std::string_view typeName,
                                               const std::function<std::shared_ptr<const void>(const Json&, LoadContext&)>& make);
};

/// Settings asset types by the name their files give as "type" (the C++ name without its
/// namespaces), so that tools can load any settings file without knowing its type. A type
/// registers once with HERD_REGISTER_ASSET; registration happens in static initialisers.
class AssetTypes {
 public:
  using Load = void (*)(const std::string& contentPath);
  static bool Add(std::string name, Load load);
  /// nullptr when no type of that name is registered.
  static Load Find(std::string_view name);
};

/// HERD_REGISTER_ASSET(AnimalSetting); next to the type's Describe.
#define HERD_REGISTER_ASSET(Type)                                                                 \
  [[maybe_unused]] static const bool HERD_CONCAT(herdAssetRegistered_, __LINE__) =                \
      ::engine::AssetTypes::Add(::engine::detail::ShortTypeName(#Type),                           \
                                [](const std::string& path) { (void)::engine::Content::Asset<Type>(path); })

/// A template named by a field: "templates/cow.json".
struct TemplateRef {
  std::string path;
  std::shared_ptr<const ObjectDesc> desc;
  explicit operator bool() const { return desc != nullptr; }
  /// The template root's name (pools key their copies by it).
  std::string Name() const { return desc ? desc->Name() : std::string(); }
  GameObject& Instantiate(Transform* parent = nullptr, Placement placement = Placement::Local) const;
};

/// A settings asset named by a field.
template <class T>
struct AssetRef {
  std::string path;
  std::shared_ptr<const T> asset;
  explicit operator bool() const { return asset != nullptr; }
  const T* operator->() const {
    if (!asset) throw NullReferenceError("missing asset");
    return asset.get();
  }
  const T& operator*() const { return *operator->(); }
};

/// A sprite image named by a field: "sprites/icon.png".
struct SpriteRef {
  std::string path;
  explicit operator bool() const { return !path.empty(); }
};

template <>
struct ReferenceField<TemplateRef> : std::true_type {
  static constexpr const char* expected = "a template path string";
};
template <>
struct ReferenceField<SpriteRef> : std::true_type {
  static constexpr const char* expected = "a sprite path string";
};
template <class T>
struct ReferenceField<AssetRef<T>> : std::true_type {
  static constexpr const char* expected = "an asset path string";
};

template <>
struct FieldCodec<TemplateRef> {
  static void Read(const Json& j, TemplateRef& v, LoadContext& ctx);
};
template <>
struct FieldCodec<SpriteRef> {
  static void Read(const Json& j, SpriteRef& v, LoadContext& ctx);
};
template <class T>
struct FieldCodec<AssetRef<T>> {
  static void Read(const Json& j, AssetRef<T>& v, LoadContext& ctx) {
    if (j.is_null()) {
      v = {};
      return;
    }
    if (!j.is_string()) detail::FailType(j, ctx, "an asset path string or null");
    v.path = j.get<std::string>();
    try {
      v.asset = Content::Asset<T>(v.path);
    } catch (const ContentError& e) {
      ctx.Fail(std::string("cannot load asset: ") + e.what());
    }
  }
};

template <class T>
std::shared_ptr<const T> Content::Asset(const std::string& contentPath) {
  return AssetCache::Get<T>(contentPath, [&] {
    const std::string typeName = detail::ShortTypeName(typeid(T).name());
    auto made = ReadAsset(contentPath, typeName,
                          [&typeName](const Json& fields, LoadContext& ctx) -> std::shared_ptr<const void> {
                            auto value = std::make_shared<T>();
                            ReadRecord(fields, *value, ctx, typeName);
                            return value;
                          });
    return std::static_pointer_cast<const T>(made);
  });
}

}  // namespace engine
