#pragma once

namespace engine {

/// Easing curves of tweens: the usual Penner families. In* starts slowly, Out* ends slowly,
/// InOut* does both; Back overshoots by 10 %, Elastic springs, Bounce bounces.
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InSine,
  OutSine,
  InOutSine,
};

/// The eased progress for a linear progress `t` in [0, 1]; 0 gives 0 and 1 gives 1 for every
/// curve; Back and Elastic leave [0, 1] in between. `t` outside [0, 1] is clamped.
float EaseValue(Ease ease, float t);

}  // namespace engine
