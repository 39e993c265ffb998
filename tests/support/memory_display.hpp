// A display that keeps the last frame in memory, for tests.
#pragma once

#include "console/display.hpp"

namespace kap::test {

class MemoryDisplay final : public Display {
 public:
  void present(const Grid& g, const Cursor& c) override {
    grid = g;
    cursor = c;
    ++frames;
  }
  void beep() override { ++beeps; }

  Grid grid{};
  Cursor cursor{};
  int frames = 0;
  int beeps = 0;
};

}  // namespace kap::test
