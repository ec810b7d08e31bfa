#pragma once
#include <string>
#include <vector>

#include "app/Options.h"

namespace herd {

/// The hidden "analytics-feed" command, a helper for the crash tests of the analytics queue
/// (not listed in --help). With the preferences open at --data-dir and the collector from the
/// HERD_GA_* variables:
///   track <run> <count>  tracks design events "Run<run>:<n>" for n = 0 .. count - 1,
///                printing each n once it is stored, with the sender thread running; then
///                waits for stdin to close;
///   drain        delivers what is stored, without a thread, until the collector has it all or
///                stops taking it; prints the number of events left.
int RunAnalyticsFeed(const Options& options);

}  // namespace herd
