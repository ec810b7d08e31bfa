#pragma once
#include <string>

#include "engine/Result.h"

namespace engine {
class Application;
}

namespace herd {

/// A scene as the command line names it, the same for every command.
struct SceneChoice {
  /// Its content path ("scenes/runner.json").
  std::string path;
  /// Its index in the build list; -1 for a scene file the list does not hold.
  int buildIndex = -1;
};

/// The scene `text` names: a build index ("2"), a name, the file name without folder and
/// extension ("runner"), or a content path ("scenes/runner.json"). Empty names build index 0. A
/// name or index the build list does not hold fails with one line; a path is taken as it is, for
/// the loader to judge.
engine::Result<SceneChoice> ChooseScene(engine::Application& app, const std::string& text);

}  // namespace herd
