#pragma once
#include "app/Options.h"

namespace herd {

/// `herd balance [--levels A..B] [--seeds N] [--jobs J] [--csv FILE] [--chart FILE.png]`: plays
/// every level of the range N times headless with two scripted players, each run a `herd
/// --autoplay` process of its own, and reports each level's win rate and time for both. The
/// same arguments give the same numbers, however many jobs run at once. Returns the exit code.
int RunBalanceTool(const Options& options);

}  // namespace herd
