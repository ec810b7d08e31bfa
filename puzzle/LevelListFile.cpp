#include "puzzle/LevelListFile.h"

#include "puzzle/PuzzleManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Content.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "puzzle/LevelControllerPuzzle.h"

namespace {

namespace jt = engine::json_text;

std::string ReadWhole(const std::filesystem::path& file) {
  // Binary mode keeps line endings as they are, so the text outside the splice can be written back
  // byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Pointer(const jt::Path& path) {
  std::string out;
  for (const jt::Step& step : path) {
    out += '/';
    if (const auto* key = std::get_if<std::string>(&step)) {
      // JSON Pointer reserves both characters, so a key a/b~c becomes /a~1b~0c. Escaping one
      // character at a time keeps the new tildes from being escaped again.
      for (char c : *key) out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    } else {
      out += std::to_string(std::get<size_t>(step));
    }
  }
  return out;
}

}  // namespace

LevelListFile::LevelListFile(const std::string& scenePath)
    : scenePath_(scenePath), file_(engine::Content::Resolve(scenePath)) {
  // The game refuses an empty list; filling one is what the tools are for.
  engine::LoadedScene loaded = engine::Content::LoadScene(engine::Application::Current(), scenePath, -1,
                                                          {.componentChecks = false, .listComponents = true});
  scene_ = std::move(loaded.scene);
  text_ = ReadWhole(file_);

  size_t built = 0;
  std::vector<const engine::ComponentEntry*> own;  // written in the scene's file, not a template's
  for (const engine::ComponentEntry& entry : loaded.components)
    if (dynamic_cast<LevelControllerPuzzle*>(entry.component)) {
      ++built;
      if (entry.file == scenePath) own.push_back(&entry);
    }
  if (built != 1 || own.size() != 1) {
    std::string why = built == 0 ? "has no LevelControllerPuzzle"
                      : built > 1 ? "has " + std::to_string(built) + " LevelControllerPuzzle components; the tools edit a scene with one"
                                  : "gets its LevelControllerPuzzle from a template; edit the level list in the template's file";
    scene_->DestroyAll();
    throw engine::ContentError(scenePath + ": $: expected a scene with one LevelControllerPuzzle of its own; this one " + why);
  }
  controller_ = static_cast<LevelControllerPuzzle*>(own.front()->component);
  entry_ = *jt::ParsePathText(own.front()->where);
  for (engine::GameObject* root : scene_->Roots())
    if (!game_) game_ = root->FindInChildren<PuzzleManager>(true);
}

LevelListFile::~LevelListFile() {
  // Never woken: the components go without callbacks.
  if (scene_) scene_->DestroyAll();
}

std::string LevelListFile::ListPlace() const {
  // Names the place where the list belongs even if the file has no such member yet.
  jt::Path place = entry_;
  place.insert(place.end(), {std::string("fields"), std::string("levelList")});
  return jt::PathText(place);
}

nlohmann::ordered_json LevelListFile::ToJson(const std::vector<LevelItemPuzzle>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const LevelItemPuzzle& item : list) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["levelname"] = item.levelname;
    if (!item.levelPrefab.path.empty()) entry["levelPrefab"] = item.levelPrefab.path;
    entry["seed"] = item.seed;
    out.push_back(std::move(entry));
  }
  return out;
}

// GCC 12 at -O3 takes the string alternative of a path segment, moved as the path grows, for
// uninitialised (a false alarm of its std::variant, as in GCC bug 107138).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::string LevelListFile::WithList(const std::vector<LevelItemPuzzle>& list) const {
  const nlohmann::ordered_json value = ToJson(list);
  jt::Path fields = entry_;
  fields.push_back(std::string("fields"));
  jt::Path place = fields;
  place.push_back(std::string("levelList"));

  std::string out;
  if (auto span = jt::Find(text_, place)) {
    out = jt::Replace(text_, *span, jt::Format(text_, span->begin, value));
  } else if (auto fieldsSpan = jt::Find(text_, fields)) {
    out = jt::AppendMember(text_, *fieldsSpan, "levelList", value);
  } else {
    const jt::Span entry = *jt::Find(text_, entry_);
    out = jt::AppendMember(text_, entry, "fields", nlohmann::ordered_json{{"levelList", value}});
  }

  // The splice must have changed the list and nothing else.
  engine::Json expected = engine::Json::parse(text_);
  expected[engine::Json::json_pointer(Pointer(place))] = engine::Json::parse(value.dump());
  if (engine::Json::parse(out) != expected)
    throw std::logic_error(scenePath_ + ": the new level list could not be put in without changing the rest of the file");
  return out;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

namespace {

/// The temporary files this tool makes beside `target`: ".<name>.XXXXXX".
bool IsOurTemporary(const std::filesystem::path& candidate, const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().string() + ".";
  const std::string name = candidate.filename().string();
  return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
}

/// Writes `text` as `file` through a temporary file in its folder (flushed, given `mode`, then
/// renamed over it, the folder flushed), so a kill at any moment leaves the old file or the new
/// one whole. `name` is how errors call the file.
engine::Result<void> WriteWhole(const std::filesystem::path& file, const std::string& name, const std::string& text,
                                mode_t mode) {
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return engine::Failure{name + ": cannot make a temporary file next to it: " + std::strerror(errno)};
  auto failWith = [&](const std::string& what) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return engine::Failure{name + ": " + what + ": " + std::strerror(err)};
  };
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWith("cannot write the new file");
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, mode & 07777) != 0) return failWith("cannot give the new file the old one's permissions");
  if (::fsync(fd) != 0) return failWith("cannot flush the new file to disk");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return engine::Failure{name + ": cannot close the new file: " + std::strerror(err)};
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return engine::Failure{name + ": cannot put the new file in place: " + std::strerror(err)};
  }
  // The rename itself lasts once the folder is on disk.
  if (const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

engine::Result<void> LevelListFile::Write(const std::filesystem::path& file, const std::string& text) {
  namespace fs = std::filesystem;
  const std::string name = file.string();
  std::error_code ec;
  // A link stays a link: the file it points at is the one edited.
  const fs::path target = fs::is_symlink(file, ec) ? fs::canonical(file, ec) : file;
  if (ec) return engine::Failure{name + ": cannot follow the link: " + ec.message()};
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return engine::Failure{name + ": cannot read the file: " + std::strerror(errno)};
  // Checked by its mode, not by access(): the superuser may write anywhere, a designer's
  // read-only mark still means "leave it".
  if ((info.st_mode & 0222) == 0) return engine::Failure{name + ": the file is read-only; nothing was changed"};

  const fs::path backup = name + ".bak";
  // What a killed earlier run left beside the scene or its backup.
  for (const fs::path& written : {target, backup}) {
    const fs::path folder = written.parent_path().empty() ? fs::path(".") : written.parent_path();
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      if (IsOurTemporary(it->path(), written)) fs::remove(it->path(), ec);
    ec.clear();
  }

  std::ifstream old(target, std::ios::binary);
  std::ostringstream oldText;
  oldText << old.rdbuf();
  if (!old) return engine::Failure{name + ": cannot read the file: " + std::strerror(errno)};
  if (engine::Result<void> kept = WriteWhole(fs::is_symlink(backup, ec) ? fs::canonical(backup, ec) : backup,
                                             backup.string(), oldText.str(), info.st_mode);
      !kept)
    return kept;
  return WriteWhole(target, name, text, info.st_mode);
}
