#include "engine/graph/Flow.h"
#include "engine/graph/GraphHost.h"

#if __has_include("engine/Routine.h")
#error "routines have landed: drive flows with them"
#else
namespace engine {
void GraphHost::ContinueAsRoutine(std::shared_ptr<Flow> flow, ControlInput& input) {
  (void)input;
  ReportFlowError(*flow, "waiting nodes need timed routines");
}
}  // namespace engine
#endif
