#include "coils/coils.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

TEST(CoilMenu, MainMenuChoiceThreeDrawsTheMenuInLightGreen) {
  ScriptedKeyboard keys;
  fromTitle(keys, "3");
  expectScreen(runWhole(keys), "coil_menu.txt");
}

// Keys that are no option and not the back key: the menu draws itself again
// and still dispatches, so "3" afterwards goes back to the main menu.
TEST(CoilMenu, KeyThatIsNoChoiceRedrawsTheMenu) {
  const struct {
    const char* name;
    Key key;
  } cases[] = {
      {"0", Key{'0', 0}},
      {"4", Key{'4', 0}},
      {"9", Key{'9', 0}},
      {"letter", Key{'a', 0}},
      {"Enter", Key{13, 28}},
      {"Esc", Key{27, 1}},
      {"up arrow", Key{0, 72}},
      {"F1", Key{0, 59}},
      {"Alt+N, reads 0 and '1'", Key{0, '1'}},
      {"Alt+M, reads 0 and '2'", Key{0, '2'}},
      {"Alt+comma, reads 0 and '3'", Key{0, '3'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeyboard stay;
    fromTitle(stay, "3").pressAtWait(c.key);
    expectScreen(runWhole(stay), "coil_menu.txt");
    EXPECT_EQ(stay.remaining(), 0u);

    ScriptedKeyboard back;
    fromTitle(back, "3").pressAtWait(c.key).typeAtWait("3");
    expectScreen(runWhole(back), "shell_main_menu.txt");
  }
}

TEST(CoilMenu, BackKeyReturnsToTheMainMenuWithoutAStrayChoice) {
  ScriptedKeyboard keys;
  fromTitle(keys, "3").typeAtWait("3");
  expectScreen(runWhole(keys), "shell_main_menu.txt");

  // The main menu took over cleanly: "3" opens the coil menu again.
  ScriptedKeyboard again;
  fromTitle(again, "3").typeAtWait("33");
  expectScreen(runWhole(again), "coil_menu.txt");
}

// The key that ends a screen's pause is discarded by the menu's redraw,
// whatever it is: "3" does not go back, "1" and "2" open no screen.
TEST(CoilMenu, KeyEndingAScreenPauseIsNeverAChoice) {
  for (const char* screen : {"1", "2"}) {
    for (const char* pauseKey : {"3", "1", "2", "9"}) {
      SCOPED_TRACE(std::string("screen ") + screen + ", pause key " + pauseKey);
      ScriptedKeyboard keys;
      fromTitle(keys, "3").typeAtWait(screen);
      if (std::string_view(screen) == "1") {
        typeAtWait(keys, {"10", "2", "100"});
      } else {
        typeAtWait(keys, {"50", "1"});
      }
      keys.typeAtWait(pauseKey);
      const Outcome out = runWhole(keys);
      expectScreen(out, "coil_menu.txt");
    }
  }
}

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
