// Feeds one command line (arguments separated by newlines) to the option parser: any input must
// parse or be refused with one error line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> args;
  for (std::string arg; std::getline(text, arg);) args.push_back(arg);
  (void)herd::ParseOptions(args);
  return 0;
}
