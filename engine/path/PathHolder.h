#pragma once
#include <optional>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Registry.h"
#include "engine/path/BezierPath.h"

namespace engine {

/// Holds the Bezier path of an object: what builders assign a path to and what followers read.
/// The path keeps the coordinates it was built in (world space for the level builders); moving
/// the holder's object does not move the path.
class PathHolder : public Component {
 public:
  /// The path, or nullptr when none is assigned (a builder with fewer than two anchors).
  const BezierPath* Path() const { return path_ ? &*path_ : nullptr; }
  /// Replaces the path (nothing clears it) and raises `pathChanged`.
  void Path(std::optional<BezierPath> path);

  /// Raised after every assignment, with the holder.
  Event<PathHolder&> pathChanged;

  static void Describe(FieldList<PathHolder>&) {}

 private:
  std::optional<BezierPath> path_;
};

}  // namespace engine
