#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Application.h"
#include "engine/BlockPool.h"
#include "engine/Routine.h"

namespace engine {

/// The application's routine scheduler: it holds every running routine and resumes the ready
/// ones in FrameStage::Routines, in the order they were started. Routines started during that
/// step are first resumed in the next frame. Components reach it through StartRoutine and
/// StopRoutine; it stops a host's routines when the host is destroyed or its object is
/// deactivated. Main thread only.
class RoutineRunner final : public Service {
 public:
  RoutineRunner();
  ~RoutineRunner() override;

  RoutineHandle Start(Component& host, std::string name, Routine routine);
  /// Stops `handle` if `host` started it.
  void Stop(const Component& host, const RoutineHandle& handle);
  void Stop(const Component& host, std::string_view name);
  void StopAll(const Component& host);

  /// Routines running now, over all hosts or on one host.
  size_t RunningCount() const { return running_; }
  size_t RunningCount(const Component& host) const;

 private:
  void ResumeReady();
  void Run(detail::RoutineState& state);
  void Stop(detail::RoutineState& state);
  void Finish(detail::RoutineState& state);
  void Compact();

  std::vector<std::shared_ptr<detail::RoutineState>> routines_;  // in start order
  // Running routines per live host. Nodes come from the block pool: a level's new animals reuse
  // those the last level's gave back, so a first routine on a host allocates nothing.
  std::unordered_map<const Component*, uint32_t, std::hash<const Component*>, std::equal_to<>,
                     PoolAllocator<std::pair<const Component* const, uint32_t>>>
      perHost_;
  size_t running_ = 0;
  size_t finishedSinceCompact_ = 0;
  bool resuming_ = false;
  int hookId_ = 0;
  int deactivatedListener_ = 0;
  int destroyedListener_ = 0;
};

}  // namespace engine
