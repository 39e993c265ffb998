// How the resistor menu takes its keys: only "1" to "5" as whole key
// strings choose anything, and the key that ends a screen's pause is
// discarded by the menu's redraw.

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

struct StrayKey {
  const char* name;
  Key key;
};
void PrintTo(const StrayKey& c, std::ostream* os) { *os << c.name; }

// Alt+M reads as code 0 and scan code 50, the code of "2"; scan code 53 is
// the code of "5": neither two-character string may pass for those choices.
const StrayKey kStrayKeys[] = {
    {"Zero", {'0', 11}},   {"Six", {'6', 7}}, {"Letter", {'a', 30}},      {"Enter", {13, 28}},
    {"CursorUp", {0, 72}}, {"F1", {0, 59}},   {"ScanCodeOfTwo", {0, 50}}, {"ScanCodeOfFive", {0, 53}},
};

class ResistorMenuStrayKeys : public ::testing::TestWithParam<StrayKey> {};

TEST_P(ResistorMenuStrayKeys, RedrawTheMenuAndNothingElse) {
  ScriptedKeyboard keys;
  fromTitle(keys, "1").pressAtWait(GetParam().key);
  expectScreen(runWhole(keys), "resistor_menu_green.txt");

  // The redraw discards the next key typed ahead, even a choice...
  ScriptedKeyboard swallowed;
  fromTitle(swallowed, "1").pressAtWait(GetParam().key).type("1");
  expectScreen(runWhole(swallowed), "resistor_menu_green.txt");

  // ...and takes the one after it as a choice again.
  ScriptedKeyboard then;
  fromTitle(then, "1").pressAtWait(GetParam().key).type("2").type("1");
  expectScreen(runWhole(then), "resistor_colour_codes.txt");
}

INSTANTIATE_TEST_SUITE_P(OneByOne, ResistorMenuStrayKeys, ::testing::ValuesIn(kStrayKeys), caseName<StrayKey>);

TEST(ResistorMenu, FiveReturnsToTheMainMenu) {
  ScriptedKeyboard keys;
  fromTitle(keys, "15");
  const Outcome out = runWhole(keys);
  EXPECT_TRUE(showsMainMenu(out.grid, out.cursor)) << out.dump();
  EXPECT_EQ(out.attribute, 0x0A);
}

// After the table the menu is light red; the main menu is light green all
// the same, and a choice there works at once.
TEST(ResistorMenu, FiveAfterTheTableGivesTheMainMenuInLightGreen) {
  ScriptedKeyboard keys;
  fromTitle(keys, "11").type(" ").type("5");
  const Outcome out = runWhole(keys);
  EXPECT_TRUE(showsMainMenu(out.grid, out.cursor)) << out.dump();
  for (const auto& row : out.grid) {
    for (const Cell& cell : row) ASSERT_EQ(cell.attr, 0x0A) << out.dump();
  }

  ScriptedKeyboard back;
  fromTitle(back, "11").type(" ").type("5").typeAtWait("1");
  expectScreen(runWhole(back), "resistor_menu_green.txt");
}

// Whatever key ends the table's pause, even a choice of this menu, the menu
// only redraws itself (in light red) and waits.
TEST(ResistorMenu, KeyEndingTheTableIsNoChoice) {
  for (const char* key : {"1", "2", "3", "4", "5"}) {
    ScriptedKeyboard keys;
    fromTitle(keys, "11").type(key);
    expectScreen(runWhole(keys), "resistor_menu_red.txt");
  }
}

// After a calculation the menu is light green again, and the key that ended
// the pause is discarded there too.
TEST(ResistorMenu, KeyEndingACalculationIsNoChoice) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> screens = {
      {"2", {"100", "10"}}, {"3", {"100", "200", "30"}}, {"4", {"12", "6", "3"}}};
  for (const auto& [choice, typed] : screens) {
    for (const char* key : {"5", choice}) {
      ScriptedKeyboard keys;
      fromTitle(keys, "11").type(" ").type(choice);  // after the table, in light red
      typeAhead(keys, typed).type(key);
      SCOPED_TRACE(std::string("screen ") + choice + ", pause ended with " + key);
      expectScreen(runWhole(keys), "resistor_menu_green.txt");
    }
  }
}

}  // namespace
}  // namespace kap::test
