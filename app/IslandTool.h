#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app/Options.h"

namespace herd {

/// `herd islands --length L [--seed S] [--json] [--content-dir DIR]`: the island strip the
/// islands scene's generator builds, piece by piece with its kind and world position, on `out`;
/// the one error line on `err`. Returns the exit code: 0, 1 when the content does not load, 2 for
/// bad arguments.
int RunIslandTool(const Options& options, std::ostream& out, std::ostream& err);
/// The same for `herd islands <args>`, parsed here.
int RunIslandTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace herd
