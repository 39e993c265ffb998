// A console on an in-memory display and a scripted keyboard, with a few
// ways to look at the screen in the terms of the screen: rows, columns,
// codes and attributes, numbered from 1 like the screen itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "tests/support/memory_display.hpp"
#include "tests/support/screen_dump.hpp"
#include "tests/support/scripted_keyboard.hpp"

namespace kap::test {

// The codes of `count` cells from (row, col) on, as a byte string.
inline std::string codesAt(const Grid& g, int row, int col, int count) {
  std::string s;
  for (int c = col; c < col + count; ++c) {
    s += static_cast<char>(g[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)].glyph);
  }
  return s;
}

inline std::uint8_t attrAt(const Grid& g, int row, int col) {
  return g[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].attr;
}

// True when every cell of the row is a blank in attribute `attr`.
inline bool rowBlank(const Grid& g, int row, std::uint8_t attr) {
  for (const Cell& c : g[static_cast<std::size_t>(row - 1)]) {
    if (c.glyph != 32 || c.attr != attr) return false;
  }
  return true;
}

// A text of n letters a, b, c, ... so that every code shows where it went.
inline std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { con.startConsole(); }

  // Brings the cursor to (row, col) of a cleared screen by writing dots.
  void moveTo(int row, int col) {
    con.clearScreen();
    for (int r = 1; r < row; ++r) con.endLine();
    con.printRepeated('.', col - 1);
  }
  const Grid& grid() const { return con.grid(); }
  Cursor cursor() const { return con.cursor(); }
  std::string screen() const { return dumpScreen(con.grid(), con.cursor()); }

  MemoryDisplay display;
  ScriptedKeyboard keys;
  Console con{display, keys};
};

}  // namespace kap::test
