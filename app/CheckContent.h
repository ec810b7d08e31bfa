#pragma once
#include "app/Options.h"

namespace herd {

/// `herd check-content [--content-dir DIR]`: loads every piece of content and reports each
/// problem in the loader's "<file>: <JSON path>: <what was expected>" form. Returns the exit
/// code: 0 when there is none, 1 when there are problems, 2 for a bad command line.
int RunCheckContent(const Options& options);

}  // namespace herd
