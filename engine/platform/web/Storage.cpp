#include "engine/platform/Storage.h"

#include <emscripten.h>
#include <sqlite3.h>

namespace engine::platform {
namespace {

// Runs as the commit starts; the page copies the folder after the running frame, by which time
// the commit is complete.
int CommitStarted(void*) {
  EM_ASM({
    if (Module.herdDataChanged) Module.herdDataChanged();
  });
  return 0;  // let the commit go on
}

}  // namespace

void KeepCommits(sqlite3* db) { sqlite3_commit_hook(db, CommitStarted, nullptr); }

}  // namespace engine::platform
