// The resistor menu and the four screens, cell by cell against the fixtures.

#include "tests/resistors/resistor_driving.hpp"

namespace kap::test {
namespace {

using ResistorScreens = ResistorGroup;

TEST_F(ResistorScreens, MenuFromTheMainMenuIsLightGreen) {
  ScriptedKeyboard keys = toResistorMenu();
  expectScreen(runWith(keys), "resistor_menu_green.txt");
}

// The table is entered from the light green menu: its title and the line
// below it keep that colour, the rest is drawn in its own colours.
TEST_F(ResistorScreens, ColourCodeTable) {
  ScriptedKeyboard keys = toResistorMenu();
  keys.type("1");
  expectScreen(runWith(keys), "resistor_colour_codes.txt");
}

TEST_F(ResistorScreens, MenuAfterTheTableIsLightRed) {
  ScriptedKeyboard keys = toResistorMenu();
  keys.type("1").type(" ");
  expectScreen(runWith(keys), "resistor_menu_red.txt");
}

// On a second visit the table is drawn on a screen cleared in the light red
// that the first visit left behind, so its title is light red too: the first
// visit's screen with every light green cell turned light red.
TEST_F(ResistorScreens, SecondTableVisitIsClearedInLightRed) {
  ScriptedKeyboard keys = toResistorMenu();
  keys.type("1").type(" ").type("1");
  const Outcome out = runWith(keys);
  std::string expected = readFixture("resistor_colour_codes.txt");
  ASSERT_FALSE(expected.empty());
  std::size_t colours = 0;
  for (int row = 0; row < kRows; ++row) colours = expected.find('\n', colours) + 1;
  for (std::size_t i = colours; i < colours + kRows * (kCols + 1); ++i) {
    if (expected[i] == 'G') expected[i] = 'R';
  }
  EXPECT_EQ(compareDump(expected, out.dump()), "");
  EXPECT_EQ(out.grid[0][0].attr, 0x0C) << "title in light red";
}

TEST_F(ResistorScreens, PowerAfterTypedValues) {
  ScriptedKeyboard keys = toResistorMenu();
  keys.type("2");
  typeLines(keys, {"100", "10"});
  expectScreen(runWith(keys), "resistor_power.txt");
}

TEST_F(ResistorScreens, SeriesAfterTypedValues) {
  ScriptedKeyboard keys = toResistorMenu();
  keys.type("3");
  typeLines(keys, {"100", "200", "30"});
  expectScreen(runWith(keys), "resistor_series.txt");
}

TEST_F(ResistorScreens, ParallelAfterTypedValues) {
  ScriptedKeyboard keys = toResistorMenu();
  keys.type("4");
  typeLines(keys, {"12", "6", "3"});
  expectScreen(runWith(keys), "resistor_parallel.txt");
}

}  // namespace
}  // namespace kap::test
