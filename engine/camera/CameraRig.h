#pragma once
#include "engine/Application.h"

namespace engine {

class VirtualCamera;

/// Places the main camera from the live virtual camera with the highest priority, in the
/// frame's camera-placement step (after every OnAfterFrame).
class CameraRig : public Service {
 public:
  CameraRig();
  ~CameraRig() override;

  /// The virtual camera in charge now, or nullptr.
  static VirtualCamera* Active();
  /// Runs one placement step with `dt` seconds of smoothing.
  void Place(float dt);

 private:
  int hook_ = 0;
};

}  // namespace engine
