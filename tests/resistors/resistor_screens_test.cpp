// The resistor menu and the four screens, cell by cell against the fixtures.

#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

TEST(ResistorScreens, MenuFromTheMainMenuIsLightGreen) {
  ScriptedKeyboard keys;
  fromTitle(keys, "1");
  expectScreen(runWhole(keys), "resistor_menu_green.txt");
}

// The table is entered from the light green menu: its title and the line
// below it keep that colour, the rest is drawn in its own colours.
TEST(ResistorScreens, ColourCodeTable) {
  ScriptedKeyboard keys;
  fromTitle(keys, "11");
  expectScreen(runWhole(keys), "resistor_colour_codes.txt");
}

TEST(ResistorScreens, MenuAfterTheTableIsLightRed) {
  ScriptedKeyboard keys;
  fromTitle(keys, "11").type(" ");
  expectScreen(runWhole(keys), "resistor_menu_red.txt");
}

// On a second visit the table is drawn on a screen cleared in the light red
// that the first visit left behind, so its title is light red too: the first
// visit's screen with every light green cell turned light red.
TEST(ResistorScreens, SecondTableVisitIsClearedInLightRed) {
  ScriptedKeyboard keys;
  fromTitle(keys, "11").type(" ").type("1");
  const Outcome out = runWhole(keys);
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

TEST(ResistorScreens, PowerAfterTypedValues) {
  ScriptedKeyboard keys;
  fromTitle(keys, "12");
  typeAhead(keys, {"100", "10"});
  expectScreen(runWhole(keys), "resistor_power.txt");
}

TEST(ResistorScreens, SeriesAfterTypedValues) {
  ScriptedKeyboard keys;
  fromTitle(keys, "13");
  typeAhead(keys, {"100", "200", "30"});
  expectScreen(runWhole(keys), "resistor_series.txt");
}

TEST(ResistorScreens, ParallelAfterTypedValues) {
  ScriptedKeyboard keys;
  fromTitle(keys, "14");
  typeAhead(keys, {"12", "6", "3"});
  expectScreen(runWhole(keys), "resistor_parallel.txt");
}

}  // namespace
}  // namespace kap::test
