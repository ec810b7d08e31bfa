#include "toolkit/Common.h"

#include "toolkit/CommonPelmor.h"
#include "toolkit/SeededRandom.h"

namespace Helper {

float Common::RandomSeed(float min, float max, int seed) {
  Pelmor::SeededRandom rand = seed < 0 ? Pelmor::SeededRandom() : Pelmor::SeededRandom(seed);
  const float span = max - min;
  return static_cast<float>(static_cast<double>(span) * rand.NextDouble()) + min;
}

engine::Tween Common::Invoke(float duration, std::function<void()> callback) {
  return CommonPelmor::Invoke(duration, std::move(callback));
}

void Common::Invoke(float duration, std::function<void()> update, std::function<void()> callback) {
  CommonPelmor::Invoke(duration, std::move(callback)).OnUpdate(std::move(update));
}

}  // namespace Helper
