// Driving the program in tests: a scripted keyboard, an in-memory display,
// and the screen the program shows once the script is used up at a key wait
// (or the run ends), compared with a fixture in tests/fixtures.
//
// Keys reach the program in two ways, as they reach it from a user:
//   typed ahead   queued before the program looks (ScriptedKeyboard::type,
//                 typeAhead): a menu's redraw discards one of them;
//   at the wait   pressed once the program blocks waiting for a key
//                 (ScriptedKeyboard::typeAtWait, typeAtWait), after the
//                 screen is drawn.
//
// Every run starts with an empty key string; the driver sees to it.
//
// KAP_UPDATE_FIXTURES=1 in the environment makes expectScreen write the
// screen it got into the fixture instead of comparing: a screen changed on
// purpose is one test run, and the change is reviewed in the diff.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "shell/menu_screen.hpp"
#include "tests/support/memory_display.hpp"
#include "tests/support/screen_dump.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace kap::test {

struct Outcome {
  bool runEnded = false;  // endRun was reached (stop screen, break, fatal error)
  Grid grid{};            // the console's screen at that moment
  Cursor cursor{};
  std::uint8_t attribute = 0;  // the colour the console writes in
  std::string dump() const { return dumpScreen(grid, cursor); }
};

// Where a check stands in a test's source. As a default argument, here()
// is the line of the caller, so a failure names the test's own line.
struct TestLine {
  const char* file;
  int line;
  static constexpr TestLine here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return TestLine{file, line};
  }
};

// The whole program, from the title screen, until the script is used up at
// a key wait or the run ends.
Outcome runWhole(Keyboard& keys);

// A routine of the program (a screen, a menu) on a console of its own,
// until it returns, the script is used up at a key wait or the run ends.
template <class Routine>
Outcome drive(ScriptedKeyboard& keys, Routine routine) {
  keyString.clear();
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
  return out;
}

// The title key, then each key of `keys` pressed at the wait that asks
// for it: fromTitle(keys, "2") leaves the capacitor menu waiting.
inline ScriptedKeyboard& fromTitle(ScriptedKeyboard& keys, std::string_view menuKeys) {
  return keys.typeAtWait(" ").typeAtWait(menuKeys);
}

// Lines, each ended with Enter: typed ahead, or each key at a key wait.
ScriptedKeyboard& typeAhead(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines);
ScriptedKeyboard& typeAhead(ScriptedKeyboard& keys, const std::vector<std::string>& lines);
ScriptedKeyboard& typeAhead(ScriptedKeyboard& keys, const std::vector<std::string_view>& lines);
ScriptedKeyboard& typeAtWait(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines);

// The screen of the outcome, cell by cell, glyphs, colours and cursor,
// against tests/fixtures/<fixture>.
void expectScreen(const Outcome& out, const std::string& fixture, TestLine where = TestLine::here());

// The outcome shows the input-error screen (inputErrorScreenFaults),
// cleared in light green unless told otherwise.
void expectInputErrorScreen(const Outcome& out, std::uint8_t clearedIn = 0x0A, TestLine where = TestLine::here());

// Names the cases of a parameterised test by the name field of each row.
template <class Row>
std::string caseName(const ::testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

}  // namespace kap::test
