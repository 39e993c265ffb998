// Driving the program into the resistor group, and comparing what it shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"
#include "tests/support/screen_dump.hpp"

namespace kap::test {

// Every test starts the program afresh, with an empty key string.
class ResistorGroup : public ::testing::Test {
 protected:
  void SetUp() override { keyString.clear(); }
};

// Every pass of a menu begins by discarding one pending key, and keys typed
// ahead are pending: a key that the test types ahead of a menu pass that
// does not follow a pause is swallowed there.
inline constexpr const char* kSwallowed = "~";

// The title key, then "1" in the main menu: the resistor menu waits.
inline ScriptedKeyboard toResistorMenu() {
  ScriptedKeyboard keys;
  keys.type(" ").type(kSwallowed).type("1").type(kSwallowed);
  return keys;
}

// Each line typed and ended with Enter.
inline ScriptedKeyboard& typeLines(ScriptedKeyboard& keys, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) keys.type(line).enter();
  return keys;
}

inline Outcome runWith(ScriptedKeyboard& keys) { return drive(keys, runProgram); }

inline void expectScreen(const Outcome& out, const std::string& fixture) {
  const std::string expected = readFixture(fixture);
  ASSERT_FALSE(expected.empty()) << "missing fixture " << fixture;
  EXPECT_EQ(compareDump(expected, out.dump()), "") << "screen differs from " << fixture << ":\n"
                                                   << out.dump();
}

// A screen row as UTF-8 without its trailing blanks.
inline std::string trimmedRow(const Grid& grid, int row) {
  std::string s = rowText(grid, row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Names the case of a parameterised test by the name field of its row.
template <class Row>
std::string caseName(const ::testing::TestParamInfo<Row>& param) {
  return param.param.name;
}

inline bool rowIsBlank(const Grid& grid, int row) { return trimmedRow(grid, row).empty(); }

// The main menu, recognised by its title row.
inline bool showsMainMenu(const Outcome& out) {
  return trimmedRow(out.grid, 3) == "                 H O O F D M E N U";
}

}  // namespace kap::test
