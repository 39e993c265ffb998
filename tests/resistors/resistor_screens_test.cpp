// The colour-code table on a second visit.

#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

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

}  // namespace
}  // namespace kap::test
