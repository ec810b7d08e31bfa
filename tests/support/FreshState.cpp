/*
 * Drops the preferences one test left before the next starts.
 */
#include "support/FreshState.h"

#include "engine/Prefs.h"

namespace herd::test {

void FreshState::OnTestStart(const ::testing::TestInfo&) { engine::Prefs::Close(); }

}  // namespace herd::test
