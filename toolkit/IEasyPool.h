#pragma once

namespace Pelmor {

/// Implemented by a component of a pooled object, so that it can reset itself. DictPool calls
/// the first such component of the copy's own object (not of its children).
class IEasyPool {
 public:
  virtual ~IEasyPool() = default;
  /// Each time the copy is handed out, fresh or reused, before it is shown or hidden as asked.
  virtual void OnOjbectUsing() = 0;
  /// Once per hand-back, after the copy was hidden; not again while it stays queued.
  virtual void OnOjbectRecycle() = 0;
};

}  // namespace Pelmor
