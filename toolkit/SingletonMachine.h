#pragma once
#include <string>

#include "engine/Component.h"

namespace Pelmor {

/// An empty base for machines that only carry a state class prefix; nothing derives from it yet.
class SingletonMachine : public engine::Component {
 public:
  std::string prefixName;

 protected:
  SingletonMachine() = default;
};

}  // namespace Pelmor
