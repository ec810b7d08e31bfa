/*
 * Turns the scene word of a command line into a content path and a build index. The word's form
 * decides, in this order: digits alone are an index, a slash or an extension makes it a path, and
 * the rest is looked up as a name.
 */
#include "app/SceneChoice.h"

#include <filesystem>

#include "engine/Application.h"

namespace herd {

engine::Result<SceneChoice> ChooseScene(engine::Application& app, const std::string& text) {
  const std::vector<std::string>& list = app.BuildList();
  const std::string name = text.empty() ? "0" : text;
  if (name.find_first_not_of("0123456789") == std::string::npos) {
    // The length test comes first so that neither std::stoul nor std::stoi below can overflow: the
    // largest number let through is 999999999.
    if (name.size() > 9 || std::stoul(name) >= list.size())
      return engine::Failure{"no scene at build index " + name + " (the build list has " + std::to_string(list.size()) + ")"};
    const int index = std::stoi(name);
    return SceneChoice{list[static_cast<size_t>(index)], index};
  }
  if (name.find('/') != std::string::npos || std::filesystem::path(name).has_extension()) {
    // Both sides are normalized, so "scenes/./runner.json" finds "scenes/runner.json" and gets the
    // list's spelling.
    const std::string path = std::filesystem::path(name).lexically_normal().generic_string();
    for (size_t i = 0; i < list.size(); ++i)
      if (std::filesystem::path(list[i]).lexically_normal().generic_string() == path) return SceneChoice{list[i], static_cast<int>(i)};
    return SceneChoice{name, -1};
  }
  if (const auto index = app.BuildIndexOf(name)) return SceneChoice{list[static_cast<size_t>(*index)], *index};
  return engine::Failure{"no scene '" + name + "' in the build list"};
}

}  // namespace herd
