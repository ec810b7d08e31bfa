#include "toolkit/Common.h"

#include "toolkit/SeededRandom.h"

namespace Helper {

float Common::RandomSeed(float min, float max, int seed) {
  Pelmor::SeededRandom rand = seed < 0 ? Pelmor::SeededRandom() : Pelmor::SeededRandom(seed);
  const float span = max - min;
  return static_cast<float>(static_cast<double>(span) * rand.NextDouble()) + min;
}

}  // namespace Helper
