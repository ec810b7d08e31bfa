/*
 * Steps the shared frame clock; a frame's scaled time uses the scale in force when Advance runs.
 */
#include "engine/Time.h"

namespace engine {

void Time::Reset() {
  delta_ = unscaledDelta_ = 0;
  now_ = unscaledNow_ = 0;
  scale_ = 1;
  frames_ = 0;
}

void Time::Advance(float unscaledDelta) {
  unscaledDelta_ = unscaledDelta;
  delta_ = unscaledDelta * scale_;
  unscaledNow_ += unscaledDelta;
  now_ += delta_;
  ++frames_;
}

}  // namespace engine
