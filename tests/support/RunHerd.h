#pragma once
#include <string>
#include <vector>

namespace herd::test {

/// What one run of the real `herd` executable left.
struct HerdRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

/// Runs the built `herd` with `args` (no shell: each argument is passed as it is) and waits.
HerdRun RunHerd(const std::vector<std::string>& args);

}  // namespace herd::test
