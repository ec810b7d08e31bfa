// Feeds one play script to its parser: any input must parse or be refused with one error line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)herd::ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  return 0;
}
