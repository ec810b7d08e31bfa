#pragma once

struct sqlite3;

namespace engine::platform {

/// Makes every commit on `db` (a store in the data folder) reach lasting storage. Natively the
/// file system does that already. In the browser the data folder is a copy in memory of the
/// origin's IndexedDB: the commits of a frame are copied back together after it (and when the
/// page is hidden or left), unless another tab of the game holds the data folder.
void KeepCommits(sqlite3* db);

}  // namespace engine::platform
