/*
 * Holds the default routine; its lone co_return makes it a coroutine.
 */
#include "toolkit/StateBase.h"

namespace Pelmor {

engine::Routine StateBase::Coroutine() { co_return; }

}  // namespace Pelmor
