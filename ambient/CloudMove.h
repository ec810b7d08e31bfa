#pragma once
#include "engine/Component.h"

/// Glides its object back and forth along local y (or x) between where it stood at its first
/// frame and `distance`, forever.
class CloudMove : public engine::Component {
 public:
  static void Describe(engine::FieldList<CloudMove>& f);
  /// Glide along local y (true) or local x (false).
  bool updown = true;
  /// The far end of the glide: an absolute local coordinate, not an offset.
  float distance = 0;
  /// [Units: s] Each leg towards `distance`.
  float upTime = 0;
  /// [Units: s] Each leg back to the start.
  float downTime = 0;

 protected:
  void OnFirstFrame() override;

 private:
  void Leg(float from, float to, bool outward);
};
