#pragma once
#include <string>
#include <string_view>

namespace herd {

/// A unified diff of two texts ("--- a", "+++ b", "@@ -l,n +l,n @@" hunks with `context` lines
/// around each change), line numbers counted in the whole texts; empty when they are equal.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view beforeName,
                        std::string_view afterName, int context = 3);

}  // namespace herd
