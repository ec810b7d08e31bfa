#pragma once
#include <cstddef>

namespace herd::app {

/// Calls of the global operator new since the program started: the allocations made by C++
/// code (the project's, and the standard library's on its behalf), not the mallocs of the C
/// libraries and drivers. The program and the benchmarks replace operator new to count them;
/// `--bench-frames` and the frame benchmarks report them per frame.
size_t NewCalls();

/// While on, and when the environment has HERD_ALLOC_SITES set, each call's stack is recorded;
/// at exit the most frequent stacks go to stderr (addresses: `addr2line -f -C -e BINARY`). Says
/// where a frame's allocations come from.
void RecordNewSites(bool on);

}  // namespace herd::app
