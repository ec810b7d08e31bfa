#include "app/NewCount.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Stacks of allocation sites where the C library can take them (glibc's backtrace; the web
// build has none and counts without them).
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#else
int backtrace(void**, int) { return 0; }
void backtrace_symbols_fd(void* const*, int, int) {}
#endif

namespace {
std::atomic<size_t> allocations{0};

// Sites are kept in fixed storage: recording must not allocate.
constexpr int kDepth = 14;
constexpr int kSites = 512;
struct Site {
  std::array<void*, kDepth> frames{};
  int depth = 0;
  size_t count = 0;
};
Site sites[kSites];
int siteCount = 0;
bool recording = false;
thread_local bool inRecord = false;

void Record() {
  // backtrace may itself allocate, which would come back here through Allocate without end; the
  // flag is per thread.
  if (inRecord) return;
  inRecord = true;
  Site probe;
  probe.depth = backtrace(probe.frames.data(), kDepth);
  // Unused frames stay null from initialisation, so whole arrays can be compared.
  for (int i = 0; i < siteCount; ++i)
    if (sites[i].depth == probe.depth && sites[i].frames == probe.frames) {
      ++sites[i].count;
      inRecord = false;
      return;
    }
  // Once all 512 places are taken, new stacks are dropped while known ones go on counting.
  if (siteCount < kSites) {
    probe.count = 1;
    sites[siteCount++] = probe;
  }
  inRecord = false;
}

void PrintSites() {
  std::sort(sites, sites + siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
  for (int i = 0; i < std::min(siteCount, 40); ++i) {
    std::fprintf(stderr, "--- %zu allocations\n", sites[i].count);
    // Frame 0 and 1 are the counter itself.
    backtrace_symbols_fd(sites[i].frames.data() + 2, sites[i].depth - 2, STDERR_FILENO);
  }
}

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (recording) Record();
  // malloc(0) may return null, which would look like a failure, while new must return a valid
  // pointer.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace herd::app {
size_t NewCalls() { return allocations.load(std::memory_order_relaxed); }

void RecordNewSites(bool on) {
  // Runs once, at the first call, so the exit handler is registered a single time.
  static const bool wanted = [] {
    if (!std::getenv("HERD_ALLOC_SITES")) return false;
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a recorded allocation
    std::atexit(PrintSites);
    return true;
  }();
  recording = on && wanted;
}
}  // namespace herd::app

// Sanitizer builds keep their own operator new, which checks that news and deletes pair up.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
