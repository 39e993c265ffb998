// Driving the whole program from its entry point, each key pressed once the
// program waits for it, and comparing screens with their fixtures.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { keyString.clear(); }
};

inline void expectScreen(const Outcome& out, const std::string& fixture) {
  const std::string expected = readFixture(fixture);
  ASSERT_FALSE(expected.empty()) << "missing fixture " << fixture;
  EXPECT_EQ(compareDump(expected, out.dump()), "") << out.dump();
}

// Typed lines, each ended with Enter.
inline ScriptedKeyboard& typeLines(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    keys.typeAtWait(line);
    keys.pressAtWait(Key{13, 28});
  }
  return keys;
}

// From the main menu to a failure: the air coil with length and diameter
// 0 divides by zero. The program then shows the input-error screen.
inline ScriptedKeyboard& failInAirCoil(ScriptedKeyboard& keys) {
  keys.typeAtWait("31");
  return typeLines(keys, {"0", "0", "5"});
}

}  // namespace kap::test
