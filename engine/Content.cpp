/*
 * Builds live objects from JSON content: scenes, templates and the fields that refer to them. A
 * path goes through Content::Resolve, its text through ParseJson and the result to a Builder,
 * which makes objects and components under an inactive root. References and checks wait in the
 * load context as fixups until the tree stands; errors kept on the way are then thrown together. A
 * scene load hands back its roots with the flags Content::Wake has to apply, while
 * Content::Instantiate wakes its own copy. Parsed scenes and checked templates are shared through
 * the application's AssetCache.
 */
#include "engine/Content.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/Application.h"
#include "engine/AssetCache.h"
#include "engine/SceneAtLoad.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// The templates whose copies one build is inside, outermost first: a template that contains
// itself, directly or through others, would otherwise be built without end. Each build has its
// own chain; a template named by a field is checked in a build of its own.
using TemplateChain = std::vector<std::string>;

// Keeps a template on the chain while its content is being built. The key is the resolved,
// normalised path, so "a/../b.json" and "b.json" count as one template. On a repeat the
// constructor throws before the push; its destructor then does not run, so the chain holds exactly
// the builds still open.
class TemplateInBuild {
 public:
  TemplateInBuild(TemplateChain& chain, const std::string& path, LoadContext& ctx) : chain_(chain) {
    std::string key = Content::Resolve(path).lexically_normal().string();
    if (std::find(chain_.begin(), chain_.end(), key) != chain_.end())
      ctx.Fail("template '" + path + "' contains itself");
    chain_.push_back(std::move(key));
  }
  ~TemplateInBuild() { chain_.pop_back(); }
  TemplateInBuild(const TemplateInBuild&) = delete;
  TemplateInBuild& operator=(const TemplateInBuild&) = delete;

 private:
  TemplateChain& chain_;
};

void RequireObject(const Json& j, LoadContext& ctx, const char* what) {
  if (!j.is_object()) detail::FailType(j, ctx, what);
}

std::string ReadString(const Json& j, LoadContext& ctx) {
  if (!j.is_string()) detail::FailType(j, ctx, "a string");
  return j.get<std::string>();
}

// Applies the keys in the order the JSON object yields them. A failure throws out of the loop:
// parts already applied stay, later ones are not looked at, and ApplyEntry keeps that one error
// and goes on to the components.
void ReadTransform(const Json& j, Transform& t, LoadContext& ctx) {
  RequireObject(j, ctx, "a transform object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto guard = ctx.Key(it.key());
    if (it.key() == "position") {
      glm::vec3 p;
      FieldCodec<glm::vec3>::Read(*it, p, ctx);
      detail::CheckLimits(p, Limit::Between(-Content::kMaxOffset, Content::kMaxOffset), ctx);
      t.LocalPosition(p);
    } else if (it.key() == "rotation") {
      glm::quat q;
      FieldCodec<glm::quat>::Read(*it, q, ctx);
      t.LocalRotation(q);
    } else if (it.key() == "scale") {
      const Limit scale = Limit::Between(-Content::kMaxScale, Content::kMaxScale);
      // A single number scales the three axes alike: 2 gives (2, 2, 2). The range is symmetric, so
      // negative, mirroring scales pass.
      if (it->is_number()) {
        const float s = detail::ReadFloat(*it, ctx);
        detail::CheckLimits(s, scale, ctx);
        t.LocalScale(glm::vec3(s));
      } else {
        glm::vec3 s;
        FieldCodec<glm::vec3>::Read(*it, s, ctx);
        detail::CheckLimits(s, scale, ctx);
        t.LocalScale(s);
      }
    } else {
      ctx.Fail("unknown transform key '" + it.key() + "' (expected position, rotation or scale)");
    }
  }
}

// Turns the entries of one content file into objects, recursing from Build through ApplyEntry and
// ApplyKey back to Build for the children. A nested template gets a Builder with a context of its
// own, so messages name the template's file, but it shares the scene, the chain and the component
// list with the Builder that made it.
class Builder {
 public:
  Builder(LoadContext& ctx, Scene& scene, TemplateChain& chain, int depth = 0,
          std::vector<ComponentEntry>* listed = nullptr)
      : ctx_(ctx), scene_(scene), chain_(chain), depth_(depth), listed_(listed) {}

  /// Builds one object entry. The root of a build starts inactive so nothing wakes before the
  /// whole file exists; `authoredActive` receives the flag it should get.
  GameObject& Build(const Json& j, Transform* parent, bool buildRoot, bool* authoredActive) {
    RequireObject(j, ctx_, "an object entry");
    // The builder recurses: a deeper tree would run it out of stack.
    if (depth_ >= Content::kMaxObjectDepth)
      ctx_.Fail("objects nested deeper than " + std::to_string(Content::kMaxObjectDepth) + " levels");
    // Restores the level when Build is left by an exception too. The caller keeps the error and
    // builds the next sibling, which would otherwise start one level too deep.
    struct Deeper {
      int& depth;
      explicit Deeper(int& d) : depth(d) { ++depth; }
      ~Deeper() { --depth; }
    } deeper(depth_);
    GameObject* go = nullptr;

    if (j.contains("template")) {
      auto guard = ctx_.Key("template");
      std::string path = ReadString(j["template"], ctx_);
      std::shared_ptr<const ObjectDesc> desc;
      try {
        desc = Content::Template(path);
      } catch (const ContentError& e) {
        ctx_.Fail(std::string("cannot use template '") + path + "': " + e.what());
      }
      // Stays on the chain to the end of this branch and is gone before ApplyEntry runs below. So
      // an entry may add a child that uses the same template again: that child is added to the
      // copy, it is not part of the template's content.
      TemplateInBuild inBuild(chain_, desc->file, ctx_);
      LoadContext inner(desc->file);
      inner.componentChecks = ctx_.componentChecks;
      inner.sceneChecks = ctx_.sceneChecks;
      inner.KeepGoing();
      // Deeper has already counted this entry, and the template's root is that same object, not a
      // level below it. For an entry at level 3, depth_ is 4 here; the nested builder starts at 3
      // and its Build counts up to 4 again.
      Builder nested(inner, scene_, chain_, depth_ - 1, listed_);
      bool templateActive = true;
      go = &nested.Build(desc->json, parent, buildRoot, &templateActive);
      if (buildRoot) firstRoot_ = go;
      GameObject* root = go;
      inner.findObject = [root](std::string_view p) -> GameObject* {
        if (p.empty()) return root;
        Transform* t = root->transform().Find(p);
        return t ? &t->gameObject() : nullptr;
      };
      // The template's own references are resolved against its root here, before ApplyEntry can
      // rename objects or add children for this entry. ThrowKept then gives up the entry if
      // anything in the template was wrong.
      for (auto& fix : inner.fixups) inner.Recover(fix);
      inner.ThrowKept();
      go->Source(desc);
      SetActiveFlag(*go, templateActive, buildRoot, authoredActive);
    } else {
      // A name that is not a string fails before the object exists, so the whole entry is given
      // up. On a template entry the same mistake is met in ApplyKey and costs that key alone.
      std::string name = "GameObject";
      if (j.contains("name")) {
        auto guard = ctx_.Key("name");
        name = ReadString(j["name"], ctx_);
      }
      go = parent ? &GameObject::Create(std::move(name), parent) : &GameObject::Create(std::move(name), scene_);
      if (buildRoot) {
        go->SetActive(false);
        firstRoot_ = go;
      }
      SetActiveFlag(*go, true, buildRoot, authoredActive);
    }
    // Runs after the template's content is in place: name, tag, layer and the transform parts
    // given here replace the template's, while components and children are added to the ones it
    // brought.
    ApplyEntry(j, *go, buildRoot, authoredActive);
    return *go;
  }

  /// The root of the last build, also when that build threw half-way.
  GameObject* FirstRoot() const { return firstRoot_; }

 private:
  // The root of a build only reports its flag, because waking it is the caller's step. Other
  // objects take theirs at once, which wakes nothing while the root above them is inactive.
  void SetActiveFlag(GameObject& go, bool active, bool buildRoot, bool* authoredActive) {
    if (buildRoot) {
      if (authoredActive) *authoredActive = active;
    } else {
      go.SetActive(active);
    }
  }

  void ApplyEntry(const Json& j, GameObject& go, bool buildRoot, bool* authoredActive) {
    // "template" is accepted here but missing from the list of applied keys below, since Build has
    // used it already. Each key is recovered by itself, so one bad key still leaves the others to
    // be read and reported in the same load.
    static const std::set<std::string> keys = {"name", "active", "layer", "tag", "transform",
                                               "components", "children", "template"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!keys.count(it.key()))
        ctx_.Recover([&] {
          auto guard = ctx_.Key(it.key());
          ctx_.Fail("unknown object key '" + it.key() + "'");
        });
    // A fixed order, so components are made (and later woken) before the children's.
    for (const char* key : {"name", "tag", "layer", "active", "transform", "components", "children"}) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      ctx_.Recover([&] { ApplyKey(key, *it, go, buildRoot, authoredActive); });
    }
  }

  void ApplyKey(const char* key, const Json& value, GameObject& go, bool buildRoot, bool* authoredActive) {
    auto guard = ctx_.Key(key);
    const std::string_view k = key;
    if (k == "name") {
      go.Name(ReadString(value, ctx_));
    } else if (k == "active") {
      if (!value.is_boolean()) detail::FailType(value, ctx_, "a boolean");
      SetActiveFlag(go, value.get<bool>(), buildRoot, authoredActive);
    } else if (k == "layer") {
      // Negative numbers parse as signed integers, so the first test turns -1 away before the
      // unsigned read. Reading 64 bits keeps a huge value from wrapping into range: 4294967296 cut
      // to 32 bits would pass as layer 0. 31 is accepted, 32 is not, and 3.0 is no integer and
      // ends in the type error.
      if (value.is_number_integer()) {
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 31)
          ctx_.Fail("expected a layer from 0 to 31, got " + value.dump());
        go.Layer(value.get<int>());
      } else if (value.is_string()) {
        int layer = Layers::Index(value.get<std::string>());
        if (layer < 0) ctx_.Fail("unknown layer '" + value.get<std::string>() + "'");
        go.Layer(layer);
      } else {
        detail::FailType(value, ctx_, "a layer index or name");
      }
    } else if (k == "tag") {
      go.Tag(ReadString(value, ctx_));
    } else if (k == "transform") {
      ReadTransform(value, go.transform(), ctx_);
    } else if (k == "components") {
      if (!value.is_array()) detail::FailType(value, ctx_, "an array of components");
      for (size_t i = 0; i < value.size(); ++i)
        ctx_.Recover([&] {
          auto index = ctx_.Index(i);
          AddComponent(value[i], go);
        });
    } else if (k == "children") {
      if (!value.is_array()) detail::FailType(value, ctx_, "an array of objects");
      for (size_t i = 0; i < value.size(); ++i)
        ctx_.Recover([&] {
          auto index = ctx_.Index(i);
          Build(value[i], &go.transform(), false, nullptr);
        });
    }
  }

  void AddComponent(const Json& j, GameObject& go) {
    // A wrong shape, an unknown type or a stray key throws before the component is made, so
    // nothing half-described is attached to the object.
    RequireObject(j, ctx_, "a component entry {\"type\": ..., \"fields\": {...}}");
    if (!j.contains("type")) ctx_.Fail("a component entry needs a \"type\"");
    std::string type;
    {
      auto guard = ctx_.Key("type");
      type = ReadString(j["type"], ctx_);
    }
    const ComponentType* info = ComponentRegistry::Lookup(type);
    if (!info) {
      auto guard = ctx_.Key("type");
      ctx_.Fail("unknown component type '" + type + "'");
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "type" && it.key() != "fields") {
        auto guard = ctx_.Key(it.key());
        ctx_.Fail("unknown component key '" + it.key() + "' (expected type or fields)");
      }
    // Attached before its fields are read, which is fine because the object is still inactive in
    // the hierarchy: OnCreate runs after the fields are set.
    Component& c = go.AddComponent(info->create());
    if (listed_) listed_->push_back({&c, ctx_.File(), ctx_.Where(), j});
    // Kept() counts the errors of the whole context, so only the difference tells about this
    // component: 2 before and 3 after means its fields went wrong, and its check is not queued.
    const size_t keptBefore = ctx_.Kept();
    if (j.contains("fields")) {
      auto guard = ctx_.Key("fields");
      info->read(c, j["fields"], ctx_);
    }
    // After the component's own references are resolved, which were queued first; not on
    // fields read only in part, which it would word a second time.
    if (info->check && ctx_.componentChecks && ctx_.Kept() == keptBefore)
      ctx_.fixups.push_back([check = info->check, &c, at = ContentCheck(ctx_.File(), ctx_.Where())] { check(c, at); });
    // Needs no such comparison, because LoadScene runs these checks only when no error was kept at
    // all. The file and position are captured now, as the context will have moved on by then.
    // LoadScene's list is handed to nested builders, so components inside a scene's templates see
    // the whole scene too.
    if (info->sceneCheck && ctx_.componentChecks && ctx_.sceneChecks)
      ctx_.sceneChecks->push_back([check = info->sceneCheck, &c, at = ContentCheck(ctx_.File(), ctx_.Where())](
                                      const SceneAtLoad& scene) { check(c, at, scene); });
  }

  LoadContext& ctx_;
  Scene& scene_;
  TemplateChain& chain_;
  int depth_;
  std::vector<ComponentEntry>* listed_;
  GameObject* firstRoot_ = nullptr;
};

// Builds a template's copy without waking it.
GameObject& BuildTemplate(const ObjectDesc& desc, Transform* parent, Scene& scene, bool& active) {
  LoadContext ctx(desc.file);
  ctx.KeepGoing();
  TemplateChain chain;
  // The template itself opens the chain, so the first entry inside it that names the same file is
  // refused.
  TemplateInBuild inBuild(chain, desc.file, ctx);
  Builder builder(ctx, scene, chain);
  try {
    GameObject& root = builder.Build(desc.json, parent, true, &active);
    GameObject* r = &root;
    // Must be set before the fixups run, and they must wait for the whole tree: a reference may
    // point at an object listed after the one that holds it. An empty path means the root.
    ctx.findObject = [r](std::string_view p) -> GameObject* {
      if (p.empty()) return r;
      Transform* t = r->transform().Find(p);
      return t ? &t->gameObject() : nullptr;
    };
    for (auto& fix : ctx.fixups) ctx.Recover(fix);
    ctx.ThrowKept();
    return root;
  } catch (...) {
    if (GameObject* partial = builder.FirstRoot(); partial && partial->Alive()) DestroyNow(*partial);
    throw;
  }
}

Value ReadVariable(const Json& j, LoadContext& ctx) {
  Value v;
  if (!ReadPlainValue(j, v, ctx)) detail::FailType(j, ctx, "a boolean, number, string or 3-vector");
  return v;
}

}  // namespace

std::string ObjectDesc::Name() const {
  auto it = json.find("name");
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string("GameObject");
}

std::filesystem::path Content::Resolve(const std::string& contentPath) {
  const std::filesystem::path p(contentPath);
  // The normalised form decides: "a/../b.json" becomes "b.json" and passes, "a/../../b.json"
  // becomes "../b.json" and is refused. The root name test covers Windows paths such as "C:x",
  // which name a drive without being absolute.
  const std::filesystem::path normal = p.lexically_normal();
  // Content names files of the game's own folder only: a scene or template must not make the
  // game read (or probe for) anything else on the machine.
  if (p.is_absolute() || p.has_root_name() || (!normal.empty() && *normal.begin() == ".."))
    throw ContentError(contentPath + ": $: a content path must lie inside the content folder (relative, not leaving it with '..')");
  std::filesystem::path root = Application::Exists() ? Application::Current().ContentDir() : DefaultContentDir();
  return root / p;
}

namespace {

// `name` is how messages call the file.
std::string ReadTextFile(const std::filesystem::path& full, const std::string& name) {
  // The error_code overloads keep the probe from throwing filesystem_error. A missing file passes
  // this test and is reported by the failed open below.
  std::error_code ec;
  // A directory or a device would read as garbage or without end.
  if (std::filesystem::exists(full, ec) && !std::filesystem::is_regular_file(full, ec))
    throw ContentError(name + ": $: not a regular file (expected a JSON file at " + full.string() + ")");
  std::ifstream in(full);
  if (!in) throw ContentError(name + ": $: cannot open file (expected a JSON file at " + full.string() + ")");
  std::stringstream text;
  // An empty file adds nothing and comes back as an empty string, which ParseJson then rejects as
  // invalid JSON.
  text << in.rdbuf();
  return std::move(text).str();
}

// Counts attempts, failed ones included; a scene served from the cache adds nothing. Relaxed order
// is enough because no other data is published through the counter.
std::atomic<std::size_t> jsonParses{0};

Json ParseJson(const std::string& text, const std::string& name) {
  jsonParses.fetch_add(1, std::memory_order_relaxed);
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // nlohmann's messages: "[json.exception.parse_error.101] parse error at line 3, column 5: ...",
    // "[json.exception.out_of_range.406] number overflow parsing '1e400'".
    std::string what = e.what();
    size_t at = what.find("] ");
    throw ContentError(name + ": $: not valid JSON (" + (at == std::string::npos ? what : what.substr(at + 2)) + ")");
  }
}

Json ReadJsonFile(const std::filesystem::path& full, const std::string& name) {
  return ParseJson(ReadTextFile(full, name), name);
}

}  // namespace

std::size_t Content::JsonParses() { return jsonParses.load(std::memory_order_relaxed); }

Json Content::ReadJson(const std::string& contentPath) { return ReadJsonFile(Resolve(contentPath), contentPath); }

std::vector<std::string> Content::ReadBuildList(const std::filesystem::path& contentDir) {
  const std::filesystem::path full = contentDir / "build.json";
  const std::string file = full.string();
  Json j = ReadJsonFile(full, file);
  LoadContext ctx(file);
  ctx.KeepGoing();
  // Not recovered, since nothing below can be read from a value that is no object. Later mistakes
  // are kept, so a stray key and an empty scene list are reported together.
  RequireObject(j, ctx, "an object with \"scenes\"");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "scenes")
      ctx.Recover([&] {
        auto guard = ctx.Key(it.key());
        ctx.Fail("unknown key '" + it.key() + "' (expected scenes)");
      });
  std::vector<std::string> scenes;
  ctx.Recover([&] {
    if (!j.contains("scenes")) ctx.Fail("expected a \"scenes\" array");
    auto guard = ctx.Key("scenes");
    FieldCodec<std::vector<std::string>>::Read(j["scenes"], scenes, ctx);
    // The game starts on scene 0: without one it has nothing to play.
    if (scenes.empty()) ctx.Fail("expected at least one scene (the game starts on the first)");
  });
  ctx.ThrowKept();
  return scenes;
}

namespace {

/// A scene file as parsed, with the text it was parsed from. The application's asset cache
/// keeps it, so a reload (a runner's crash, the next puzzle level) builds from memory; the file
/// is still read, and parsed again only when its text has changed (a scene edited while running).
struct SceneFile {
  std::string text;
  Json json;
};

std::shared_ptr<const SceneFile> ParsedScene(const std::string& file) {
  // Read on each call, before the cache is asked, because the comparison with the kept text is
  // what notices an edit. An unchanged file saves the parse, not the read; a changed one replaces
  // the entry, and loads still holding the old SceneFile keep it alive.
  std::string text = ReadTextFile(Content::Resolve(file), file);
  AssetCache* cache = AssetCache::Current();
  const std::string key = cache ? AssetCache::Key(file) : std::string();
  if (cache)
    if (auto kept = cache->Find<SceneFile>(key); kept && kept->text == text) return kept;
  Json json = ParseJson(text, file);
  auto parsed = std::make_shared<const SceneFile>(SceneFile{std::move(text), std::move(json)});
  if (cache) cache->Store<SceneFile>(key, parsed);
  return parsed;
}

}  // namespace

LoadedScene Content::LoadScene(Application& app, const std::filesystem::path& contentPath, int buildIndex,
                               SceneLoadOptions options) {
  const std::string file = contentPath.string();
  // Held until the build ends: `j` refers into it and must stay valid even if the cache replaces
  // or drops its entry meanwhile.
  const std::shared_ptr<const SceneFile> parsed = ParsedScene(file);
  const Json& j = parsed->json;
  LoadContext ctx(file);
  ctx.componentChecks = options.componentChecks;
  std::vector<std::function<void(const SceneAtLoad&)>> sceneChecks;
  ctx.sceneChecks = &sceneChecks;
  ctx.KeepGoing();
  // The shape and the name are checked before the scene exists, so a throw from here has no
  // objects to clean up.
  RequireObject(j, ctx, "a scene object");
  std::string name = contentPath.stem().string();
  if (j.contains("name")) {
    auto guard = ctx.Key("name");
    name = ReadString(j["name"], ctx);
  }
  LoadedScene out{std::make_unique<Scene>(name, buildIndex), {}, {}};
  out.scene->Path(contentPath);
  (void)app;
  try {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "name" && it.key() != "variables" && it.key() != "objects")
        ctx.Recover([&] {
          auto guard = ctx.Key(it.key());
          ctx.Fail("unknown scene key '" + it.key() + "' (expected name, variables or objects)");
        });
    if (j.contains("variables")) {
      auto guard = ctx.Key("variables");
      ctx.Recover([&] { RequireObject(j["variables"], ctx, "an object of scene variables"); });
      // The error for a wrong type was kept by the line above, which goes on; this test keeps the
      // loop off a value that is not an object.
      if (j["variables"].is_object())
        for (auto it = j["variables"].begin(); it != j["variables"].end(); ++it)
          ctx.Recover([&] {
            auto key = ctx.Key(it.key());
            out.scene->Variables().Set(it.key(), ReadVariable(*it, ctx));
          });
    }
    Scene* scene = out.scene.get();
    ctx.findObject = [scene](std::string_view p) { return scene->Find(p); };
    if (j.contains("objects")) {
      auto guard = ctx.Key("objects");
      const Json& objects = j["objects"];
      if (!objects.is_array()) detail::FailType(objects, ctx, "an array of objects");
      TemplateChain chain;
      Builder builder(ctx, *out.scene, chain, 0, options.listComponents ? &out.components : nullptr);
      for (size_t i = 0; i < objects.size(); ++i)
        ctx.Recover([&] {
          auto index = ctx.Index(i);
          bool active = true;
          // Each root is built inactive and its authored flag is stored beside it. A root whose
          // build throws is not added, but its error is kept, so ThrowKept below fails the whole
          // load.
          GameObject& root = builder.Build(objects[i], nullptr, true, &active);
          out.roots.emplace_back(&root, active);
        });
    }
    // Runs after the last object is built, so object 0 can refer to object 5. Within a component
    // the references were queued before its check, and this loop keeps that order.
    for (auto& fix : ctx.fixups) ctx.Recover(fix);
    // Only over a whole scene: a part that failed to load would read as missing.
    if (ctx.Kept() == 0) {
      const SceneAtLoad whole(out.roots);
      for (auto& check : sceneChecks) ctx.Recover([&] { check(whole); });
    }
    ctx.ThrowKept();
  } catch (...) {
    // Objects already built go before the error travels on, so the caller gets either a complete
    // scene or none.
    out.scene->DestroyAll();
    throw;
  }
  return out;
}

void Content::Wake(const std::vector<std::pair<GameObject*, bool>>& roots) {
  // Waking a root runs game code, which may destroy a root still waiting in the list. The Refs are
  // all taken before the first one wakes, so a destroyed root tests false below and is skipped.
  std::vector<std::pair<Ref<GameObject>, bool>> refs;
  for (auto& [go, active] : roots) refs.emplace_back(Ref<GameObject>(go), active);
  for (auto& [go, active] : refs)
    if (go) go->SetActive(active);
}

std::shared_ptr<const ObjectDesc> Content::Template(const std::string& contentPath) {
  AssetCache* cache = AssetCache::Current();
  const std::string key = AssetCache::Key(contentPath);
  if (cache)
    if (auto found = cache->Find<ObjectDesc>(key)) return found;
  auto desc = std::make_shared<ObjectDesc>();
  desc->file = contentPath;
  desc->json = ReadJson(contentPath);
  {
    LoadContext ctx(contentPath);
    RequireObject(desc->json, ctx, "a template object");
  }
  // A template that names itself (through another) is checked once. Only components name
  // templates, and components need an application, so without one there is nothing to guard.
  if (cache) {
    // The key is already present when the check further up the stack led back here. If A names B
    // in a field and B names A, then Template(A) checks A, which checks B, which asks for A again
    // and gets this unchecked, uncached copy. The outer call still decides whether A is accepted.
    if (!cache->TemplatesInCheck().insert(key).second) return desc;
  }
  // Declared after the insert, so the early return above does not remove a key that belongs to the
  // outer check. It also clears the key when the check throws, and a later request then checks the
  // template again.
  struct Done {
    AssetCache* cache;
    std::string key;
    ~Done() {
      if (cache) cache->TemplatesInCheck().erase(key);
    }
  } done{cache, key};
  // Built once aside, never woken, so a broken template is refused where it is named.
  Scene scratch("template check", -1);
  bool active = true;
  GameObject& probe = BuildTemplate(*desc, nullptr, scratch, active);
  DestroyNow(probe);
  // Stored only once the trial build has succeeded: a broken template is read again on the next
  // request, so a corrected file is picked up.
  if (cache) cache->Store<ObjectDesc>(key, desc);
  return desc;
}

GameObject& Content::Instantiate(const ObjectDesc& desc, Transform* parent, Placement placement) {
  Scene& scene = parent ? parent->gameObject().scene() : Application::Current().ActiveScene();
  bool active = true;
  // For World placement the copy is first built as a root of the parent's scene, where its
  // authored transform is its world transform; SetParent with true then keeps that while attaching
  // it. Without a parent the two placements come to the same.
  const bool world = parent && placement == Placement::World;
  GameObject& root = BuildTemplate(desc, world ? nullptr : parent, scene, active);
  // Re-parented before it wakes, so its OnCreate already sees its place in the tree.
  if (world) root.transform().SetParent(parent, true);
  root.SetActive(active);
  return root;
}

GameObject& Content::Instantiate(const std::string& templatePath, Transform* parent, Placement placement) {
  auto desc = Template(templatePath);
  GameObject& go = Instantiate(*desc, parent, placement);
  // Source takes the shared description, which the overload above cannot supply from a plain
  // reference.
  go.Source(desc);
  return go;
}

std::shared_ptr<const void> Content::ReadAsset(
    const std::string& contentPath, std::string_view typeName,
    const std::function<std::shared_ptr<const void>(const Json&, LoadContext&)>& make) {
  Json j = ReadJson(contentPath);
  LoadContext ctx(contentPath);
  ctx.KeepGoing();
  RequireObject(j, ctx, "an asset object");
  std::shared_ptr<const void> made;
  // Fields either wrapped as {"type": ..., "fields": {...}} or given bare.
  if (!j.contains("fields")) {
    made = make(j, ctx);
    ctx.ThrowKept();
    return made;
  }
  // A wrong type name is kept, not thrown, so the fields are still read and their errors join the
  // same report. Whatever `make` returned is dropped when ThrowKept throws. "type" itself may be
  // left out.
  for (auto it = j.begin(); it != j.end(); ++it)
    ctx.Recover([&] {
      auto guard = ctx.Key(it.key());
      if (it.key() == "type") {
        if (!it->is_string()) detail::FailType(*it, ctx, "a type name string");
        if (it->get<std::string>() != typeName)
          ctx.Fail("this asset is a '" + it->get<std::string>() + "', expected a '" + std::string(typeName) + "'");
      } else if (it.key() != "fields") {
        ctx.Fail("unknown asset key '" + it.key() + "' (expected type or fields)");
      }
    });
  {
    auto guard = ctx.Key("fields");
    made = make(j["fields"], ctx);
  }
  ctx.ThrowKept();
  return made;
}

namespace {
NameRegistry<AssetTypes::Load>& AssetTypeTable() {
  // Built on first use, so Add works from static initialisers of other source files, whatever
  // order they run in.
  static NameRegistry<AssetTypes::Load> table;
  return table;
}
}  // namespace

bool AssetTypes::Add(std::string name, Load load) {
  AssetTypeTable().Add(std::move(name), load);
  // A constant result lets the call serve as the initialiser of a static variable.
  return true;
}

AssetTypes::Load AssetTypes::Find(std::string_view name) {
  const Load* load = AssetTypeTable().Find(name);
  return load ? *load : nullptr;
}

GameObject& TemplateRef::Instantiate(Transform* parent, Placement placement) const {
  // Empty after a null field or when nothing was read; the caller gets an exception, not a null
  // object.
  if (!desc) throw NullReferenceError("template reference is empty");
  GameObject& go = Content::Instantiate(*desc, parent, placement);
  go.Source(desc);
  return go;
}

void FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& v, LoadContext& ctx) {
  if (j.is_null()) {
    v = {};
    return;
  }
  if (!j.is_string()) detail::FailType(j, ctx, "a template path string or null");
  v.path = j.get<std::string>();
  try {
    // Loads and trial-builds the template while the field is being read, so a broken one is
    // reported at the field naming it and a later Instantiate needs no file access for this
    // template.
    v.desc = Content::Template(v.path);
  } catch (const ContentError& e) {
    ctx.Fail("missing or broken template '" + v.path + "': " + e.what());
  }
}

void FieldCodec<SpriteRef>::Read(const Json& j, SpriteRef& v, LoadContext& ctx) {
  if (j.is_null()) {
    v = {};
    return;
  }
  if (!j.is_string()) detail::FailType(j, ctx, "a sprite path string or null");
  v.path = j.get<std::string>();
  std::filesystem::path full;
  try {
    // Resolve's error knows nothing of the field, so it is raised again through the context, which
    // adds where the path was written.
    full = Content::Resolve(v.path);
  } catch (const ContentError& e) {
    ctx.Fail(e.what());
  }
  // Only the file's presence is tested, the image is not opened. A directory of that name is
  // refused as well.
  if (!std::filesystem::is_regular_file(full)) ctx.Fail("no sprite file '" + v.path + "'");
}

}  // namespace engine
