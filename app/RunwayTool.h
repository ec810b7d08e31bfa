#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app/Options.h"

namespace herd {

/// `herd runway (--length L --seed S | --level N) [--json] [--content-dir DIR]`: the runway the
/// runner scene's generator lays, segment by segment, with the lane anchor counts and the end
/// piece. It loads the runner scene and calls its generator, as a level build does. Returns the
/// exit code: 0, 1 when the content cannot be read or laid, 2 for bad arguments.
int RunRunwayTool(const Options& options, std::ostream& out, std::ostream& err);
/// The same for `herd runway <args>`, parsed here.
int RunRunwayTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace herd
