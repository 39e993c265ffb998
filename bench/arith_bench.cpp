// One stored formula: the air-coil inductance, the longest formula of the
// program (two squares, their product, a sum, two products and a quotient,
// then the store). A calculation screen runs a handful of these.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "console/arith.hpp"
#include "console/console.hpp"

namespace kap::bench {
namespace {

class NoDisplay final : public Display {
 public:
  void present(const Grid&, const Cursor&) override {}
  void beep() override {}
};

class NoKeys final : public Keyboard {
 public:
  std::optional<Key> nextKey(Wait) override { return std::nullopt; }
  bool inputEnded() const override { return true; }
  bool breakRequested() const override { return false; }
  void clearBreak() override {}
  void discardTypeAhead() override {}
};

struct Coil {
  float l, d, n;
};

// Lengths, diameters and turns as users type them, whole and fractional.
constexpr std::array<Coil, 8> kCoils = {{
    {10.0f, 2.0f, 100.0f},
    {2.5f, 0.8f, 37.0f},
    {0.3f, 1.2f, 12.0f},
    {15.7f, 3.3f, 250.0f},
    {1.0f, 1.0f, 1.0f},
    {4.7f, 0.47f, 1000.0f},
    {100.0f, 25.0f, 5000.0f},
    {0.01f, 0.02f, 3.0f},
}};

void storeAirCoilInductance(benchmark::State& state) {
  NoDisplay display;
  NoKeys keys;
  Console console(display, keys);
  std::size_t next = 0;
  for (auto _ : state) {
    Coil c = kCoils[next];
    benchmark::DoNotOptimize(c);
    const Wide divisor = (Wide{c.l} * 3.0_wide + c.d) * 36.0_wide;
    const Wide dividend = (Wide{c.n} * c.n) * (Wide{c.d} * c.d);
    float inductance = store(dividend / divisor);
    benchmark::DoNotOptimize(inductance);
    next = (next + 1) % kCoils.size();
  }
}
BENCHMARK(storeAirCoilInductance);

}  // namespace
}  // namespace kap::bench
