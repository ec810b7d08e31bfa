#include "toolkit/PelmorExtensions.h"

namespace Pelmor {

float PelmorExtensions::RandomBetween(glm::vec2 vec) { return engine::Random::Range(vec.x, vec.y); }

}  // namespace Pelmor
