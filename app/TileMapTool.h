#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app/Options.h"

namespace herd {

/// `herd tilemap --size WxH [--percent P] [--seed S] [--json] [--check]`: the obstacles the tile
/// map generator chooses, as text or JSON on `out`; warnings and the one error line on `err`.
/// Returns the exit code: 0, 1 when --check finds the reference selection different, 2 for bad
/// arguments.
int RunTileMapTool(const Options& options, std::ostream& out, std::ostream& err);
/// The same for `herd tilemap <args>`, parsed here.
int RunTileMapTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace herd
