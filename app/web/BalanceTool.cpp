#include <iostream>

#include "app/BalanceTool.h"

namespace herd {

// Each balance run is a process of its own, and a web build cannot start processes.
int RunBalanceTool(const Options&) {
  std::cerr << "herd: balance runs only in the native build (it starts copies of the program as processes)\n";
  return 2;
}

}  // namespace herd
