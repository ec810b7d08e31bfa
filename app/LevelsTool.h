#pragma once
#include "app/Options.h"

namespace herd {

/// `herd levels list | fill-from-templates | add-empty | find-templates TEXT`: the level list
/// of a scene's puzzle level controller. Returns the exit code.
int RunLevelsTool(const Options& options);

}  // namespace herd
