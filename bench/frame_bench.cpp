// CPU time of one frame: the model update (a screen routine drawing into
// the console's grid), the diff against what the terminal shows, and the
// encoding into bytes, for the heaviest screens of the program.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/walk.hpp"
#include "capacitors/capacitors.hpp"
#include "console/console.hpp"
#include "resistors/resistors.hpp"
#include "vt/renderer.hpp"

namespace kap::bench {
namespace {

// Renders every frame into one byte sink, the way the terminal does before
// its one write.
class RenderingDisplay final : public Display {
 public:
  explicit RenderingDisplay(vt::ColourMode mode) : renderer(mode) {}
  void present(const Grid& grid, const Cursor& cursor) override {
    bytes.clear();
    renderer.render(grid, cursor, bytes);
    written += bytes.size();
  }
  void beep() override {}
  vt::Renderer renderer;
  std::string bytes;
  std::size_t written = 0;
};

// Every pause ends with a key, pressed once the screen has been shown.
class AlwaysAKey final : public Keyboard {
 public:
  std::optional<Key> nextKey(Wait wait) override {
    if (wait == Wait::None) return std::nullopt;
    return Key{' ', 57};
  }
  bool inputEnded() const override { return false; }
  bool breakRequested() const override { return false; }
  void clearBreak() override {}
  void discardTypeAhead() override {}
};

// The four colour-code tables in turn, the largest screens of the program:
// each frame redraws most of the screen. One iteration is one frame: the
// screen routine writing into the console's grid, the diff and the bytes.
void frameOfTheLargestScreens(benchmark::State& state, vt::ColourMode mode) {
  RenderingDisplay display(mode);
  AlwaysAKey keys;
  Console console(display, keys);
  setColor(12, 0);
  constexpr void (*kTables[])() = {showResistorColourCodes, showTantalumColourCodes, showCeramicColourCodes,
                                   showPlasticFilmColourCodes};
  std::size_t next = 0;
  for (auto _ : state) {
    kTables[next]();
    readKey();
    next = (next + 1) % std::size(kTables);
  }
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(display.written) / static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(frameOfTheLargestScreens, ansi16, vt::ColourMode::Ansi16);
BENCHMARK_CAPTURE(frameOfTheLargestScreens, truecolor, vt::ColourMode::TrueColor);

// The renderer alone (diff and encoding), one transition of the walk per
// iteration, in the order of the walk (and from its end back to the title).
void renderTransitionsOfTheWalk(benchmark::State& state, vt::ColourMode mode) {
  const std::vector<Frame> frames = walkFrames();
  vt::Renderer renderer(mode);
  std::string bytes;
  std::size_t i = 0;
  for (auto _ : state) {
    bytes.clear();
    renderer.render(frames[i].grid, frames[i].cursor, bytes);
    benchmark::DoNotOptimize(bytes.data());
    i = i + 1 == frames.size() ? 0 : i + 1;
  }
}
BENCHMARK_CAPTURE(renderTransitionsOfTheWalk, ansi16, vt::ColourMode::Ansi16);

// A whole repaint of the largest screen from nothing (after a resize or a
// resume), the most work a single frame can be.
void fullRepaintOfTheLargestScreen(benchmark::State& state) {
  std::vector<Frame> frames = walkFrames();
  const Frame* largest = &frames.front();
  std::size_t most = 0;
  for (const Frame& f : frames) {
    vt::Renderer fresh(vt::ColourMode::TrueColor);
    const std::size_t n = fresh.render(f.grid, f.cursor).size();
    if (n > most) {
      most = n;
      largest = &f;
    }
  }
  vt::Renderer renderer(vt::ColourMode::TrueColor);
  std::string bytes;
  for (auto _ : state) {
    renderer.invalidate();
    bytes.clear();
    renderer.render(largest->grid, largest->cursor, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes.size()));
  state.SetLabel(largest->label);
}
BENCHMARK(fullRepaintOfTheLargestScreen);

}  // namespace
}  // namespace kap::bench
