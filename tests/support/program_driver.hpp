// Runs a routine of the program (usually the whole program, from runProgram)
// against a scripted keyboard and an in-memory display, until the script is
// used up at a key wait or the run ends.
#pragma once

#include <string>

#include "console/console.hpp"
#include "tests/support/memory_display.hpp"
#include "tests/support/scripted_keyboard.hpp"
#include "tests/support/screen_dump.hpp"

namespace kap::test {

struct Outcome {
  bool runEnded = false;  // endRun was reached (stop screen, break, fatal error)
  Grid grid{};            // the console's screen at that moment
  Cursor cursor{};
  std::uint8_t attribute = 0;
  std::string dump() const { return dumpScreen(grid, cursor); }
};

template <class Routine>
Outcome drive(ScriptedKeyboard& keys, Routine routine, MemoryDisplay* displayOut = nullptr) {
  MemoryDisplay display;
  Console console(display, keys);
  Outcome out;
  try {
    routine();
  } catch (const RunEnded&) {
    out.runEnded = true;
  } catch (const ScriptExhausted&) {
  }
  out.grid = console.grid();
  out.cursor = console.cursor();
  out.attribute = console.attribute();
  if (displayOut != nullptr) *displayOut = display;
  return out;
}

// Reads a fixture file from tests/fixtures.
std::string readFixture(const std::string& name);

}  // namespace kap::test
