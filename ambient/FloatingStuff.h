#pragma once
#include "engine/Component.h"

namespace Pelmor {

/// Bobs its object up and down about the local height it had at its first frame and spins it
/// about its own up axis.
class FloatingStuff : public engine::Component {
 public:
  static void Describe(engine::FieldList<FloatingStuff>& f);
  /// [Units: local units] Height of the bob above the rest height.
  float upDownDistance = 0;
  /// [Units: 1/s] Approach rate of the bob.
  float upDownSpeed = 0;
  /// [Units: degrees/s]
  float rotationSpeed = 0;

  bool Rising() const { return upDown; }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  bool upDown = true;
  float oldY = 0;
};

}  // namespace Pelmor
