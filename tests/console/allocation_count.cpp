/*
 * Replaces the program's global new and delete with malloc and free plus two atomic counters,
 * whose difference is the number of live blocks.
 */
#include "tests/console/allocation_count.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_releases{0};

void release(void* p) noexcept {
  // Deleting null frees nothing, and counting it would make the live count too low.
  if (p == nullptr) return;
  g_releases.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a lack of memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace kap::test {

long allocationCount() { return g_allocations.load(std::memory_order_relaxed); }

long liveAllocations() {
  return g_allocations.load(std::memory_order_relaxed) - g_releases.load(std::memory_order_relaxed);
}

}  // namespace kap::test
