// Driving the coil group from the program's entry point: the title key,
// "3" in the main menu, then the keys of the coil menu and its screens,
// each pressed once the program waits for it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {

class CoilTest : public ::testing::Test {
 protected:
  void SetUp() override { keyString.clear(); }
};

// A keyboard on which the title key and "3" have been pressed: the next key
// is a choice in the coil menu.
inline ScriptedKeyboard& intoCoilMenu(ScriptedKeyboard& keys) { return keys.typeAtWait("x3"); }

// The typed lines of a screen, each ended with Enter.
inline ScriptedKeyboard& typeLines(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    keys.typeAtWait(line);
    keys.pressAtWait(Key{13, 28});
  }
  return keys;
}

// A row of the screen as rowText gives it: the text, then blanks to 80 glyphs.
inline std::string fullRow(const std::string& utf8) {
  std::size_t glyphs = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
  }
  return utf8 + std::string(glyphs < 80 ? 80 - glyphs : 0, ' ');
}

inline void expectScreen(const Outcome& out, const std::string& fixture) {
  const std::string expected = readFixture(fixture);
  ASSERT_FALSE(expected.empty()) << "missing fixture " << fixture;
  EXPECT_EQ(compareDump(expected, out.dump()), "") << out.dump();
}

}  // namespace kap::test
