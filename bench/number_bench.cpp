// The number display and the number reader: they run for every result line
// and every typed line. Each benchmark reports its allocations per call,
// which must be 0: a number text is a fixed buffer, and reading a line makes
// no copy of it.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "console/number_format.hpp"
#include "console/number_input.hpp"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation of the benchmark program. Kept out of line, so
// that the compiler never pairs an inlined malloc with an inlined free.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Values of every layout, as the screens show them: whole numbers, fixed
// point, small and large exponent forms, a tie, both signs.
constexpr std::array<float, 12> kValues = {
    0.0f, 1.0f, -0.5f, 12345678.0f, 10.0f / 3, 3.14159f, 0.1f, 1e-3f, 2.5e-7f, 1e16f, 3.4e38f, 1000.0001220703125f,
};

// Lines as users type them, and the forms the reader knows.
constexpr std::array<std::string_view, 12> kLines = {
    "", "42", "1.5", "-.5", "1000", "4.7e-6", "2.2E3", "123456789012345678", "3.4028235E38", "&HFFFF", "12abc", "1E-50",
};

void reportAllocations(benchmark::State& state, long before) {
  const auto calls = static_cast<double>(state.iterations());
  state.counters["allocs/call"] = static_cast<double>(g_allocations.load() - before) / calls;
}

void BM_NumberFormat(benchmark::State& state) {
  const float v = kValues[static_cast<std::size_t>(state.range(0))];
  const long before = g_allocations.load();
  for (auto _ : state) {
    kap::NumberText t = kap::formatNumber(v);
    benchmark::DoNotOptimize(t);
  }
  reportAllocations(state, before);
  state.SetLabel(std::string(kap::formatNumber(v).view()));
}
BENCHMARK(BM_NumberFormat)->DenseRange(0, static_cast<int>(kValues.size()) - 1);

void BM_NumberFormatMixed(benchmark::State& state) {
  const long before = g_allocations.load();
  std::size_t i = 0;
  for (auto _ : state) {
    kap::NumberText t = kap::formatNumber(kValues[i]);
    benchmark::DoNotOptimize(t);
    i = i + 1 == kValues.size() ? 0 : i + 1;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_NumberFormatMixed);

void BM_NumberParse(benchmark::State& state) {
  const std::string_view line = kLines[static_cast<std::size_t>(state.range(0))];
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(line.data());
    auto v = kap::parseNumber(line);
    benchmark::DoNotOptimize(v);
  }
  reportAllocations(state, before);
  state.SetLabel(std::string(line));
}
BENCHMARK(BM_NumberParse)->DenseRange(0, static_cast<int>(kLines.size()) - 1);

void BM_NumberParseMixed(benchmark::State& state) {
  const long before = g_allocations.load();
  std::size_t i = 0;
  for (auto _ : state) {
    auto v = kap::parseNumber(kLines[i]);
    benchmark::DoNotOptimize(v);
    i = i + 1 == kLines.size() ? 0 : i + 1;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_NumberParseMixed);

}  // namespace
