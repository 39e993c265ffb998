#include "coils/coils.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

// The menu sets no colour: entered in another colour, it is drawn in that.
TEST(CoilMenu, IsDrawnInTheColoursItFinds) {
  ScriptedKeyboard keys;
  const Outcome out = drive(keys, [] {
    startConsole();
    setColor(13, 0);
    runCoilMenu();
  });
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      ASSERT_EQ(out.grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].attr, 0x0D)
          << "at (" << row << ", " << col << ")";
    }
  }
  EXPECT_EQ(rowText(out.grid, 11), fullRow("Uw keuze ? "));
}

}  // namespace
}  // namespace kap::test
