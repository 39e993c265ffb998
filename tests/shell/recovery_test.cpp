#include <cstdint>

#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

// Keys that are no option: the main menu draws itself again and nothing else
// happens; it still dispatches, so "3" afterwards opens the coil menu.
// Extended keys read as code 0 and a scan code, and match no option even
// when the scan code is the code of a digit (Alt+N reads 0 and '1').
TEST(MainMenu, KeyThatIsNoChoiceRedrawsTheMainMenu) {
  const struct {
    const char* name;
    Key key;
  } cases[] = {
      {"0", Key{'0', 0}},
      {"4", Key{'4', 0}},
      {"5", Key{'5', 0}},
      {"letter", Key{'q', 0}},
      {"space", Key{' ', 57}},
      {"Enter", Key{13, 28}},
      {"Esc", Key{27, 1}},
      {"up arrow", Key{0, 72}},
      {"F1", Key{0, 59}},
      {"Alt+N, reads 0 and '1'", Key{0, '1'}},
      {"Alt+comma, reads 0 and '3'", Key{0, '3'}},
      {"Alt+9 style, reads 0 and '9'", Key{0, '9'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeyboard stay;
    stay.typeAtWait("x").pressAtWait(c.key);
    const Outcome out = runWhole(stay);
    EXPECT_FALSE(out.runEnded);
    expectScreen(out, "shell_main_menu.txt");

    ScriptedKeyboard next;
    next.typeAtWait("x").pressAtWait(c.key).typeAtWait("3");
    expectScreen(runWhole(next), "coil_menu.txt");
  }
}

// Each group menu's back key brings back the main menu with no stray choice.
TEST(MainMenu, GroupMenusReturnToTheMainMenu) {
  for (const char* keys : {"x15", "x25", "x33"}) {
    SCOPED_TRACE(keys);
    ScriptedKeyboard k;
    k.typeAtWait(keys);
    expectScreen(runWhole(k), "shell_main_menu.txt");
    EXPECT_EQ(k.remaining(), 0u);
  }
}

// The key that closes the input-error screen is discarded by the main menu,
// even "9"; a "9" after that ends the run normally, with no error message.
TEST(MainMenu, KeyClosingTheInputErrorScreenIsNoChoice) {
  ScriptedKeyboard keys;
  keys.typeAtWait("x");
  typeAtWait(keys.typeAtWait("31"), {"0", "0", "5"}).typeAtWait("9");  // the air coil divides by zero
  ScriptedKeyboard thenStop = keys;
  const Outcome out = runWhole(keys);
  EXPECT_FALSE(out.runEnded);
  expectScreen(out, "shell_main_menu.txt");

  thenStop.typeAtWait("9");
  const Outcome stopped = runWhole(thenStop);
  EXPECT_TRUE(stopped.runEnded);
  expectScreen(stopped, "shell_stop.txt");
}

// A display that checks every frame of a long run as it is shown: each
// input-error screen, and the main menu that follows it, against their
// fixtures, and the stack depth at which each of those main menus waits.
class RecoveryLog final : public Display {
 public:
  RecoveryLog() : errorScreen_(readFixture("shell_input_error.txt")), mainMenu_(readFixture("shell_main_menu.txt")) {}

  void present(const Grid& grid, const Cursor& cursor) override {
    lastGrid = grid;
    lastCursor = cursor;
    if (rowText(grid, 3).find("FOUTE INVOER") != std::string::npos) {
      ++errorScreens;
      if (!same(errorScreen_, grid, cursor)) ++wrongErrorScreens;
      mainMenuNext_ = true;
    } else if (mainMenuNext_) {
      mainMenuNext_ = false;
      ++recoveries;
      if (!same(mainMenu_, grid, cursor)) ++wrongMainMenus;
      if (depth() != firstMainMenuDepth) ++deeperMainMenus;
    } else if (firstMainMenuDepth == 0 && same(mainMenu_, grid, cursor)) {
      firstMainMenuDepth = depth();
    }
  }
  void beep() override {}

  int errorScreens = 0, wrongErrorScreens = 0;
  int recoveries = 0, wrongMainMenus = 0, deeperMainMenus = 0;
  std::uintptr_t firstMainMenuDepth = 0;
  Grid lastGrid{};  // the frame the run ended with
  Cursor lastCursor{};

 private:
  // Where this call's frame lies on the stack: the same for every main menu
  // reached through the same calls, deeper if anything were left behind.
  [[gnu::noinline]] static std::uintptr_t depth() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  }
  static bool same(const std::string& fixture, const Grid& grid, const Cursor& cursor) {
    const std::string dump = dumpScreen(grid, cursor);
    return dump == fixture || compareDump(fixture, dump).empty();
  }
  std::string errorScreen_, mainMenu_;
  bool mainMenuNext_ = false;
};

TEST(MainMenu, ThousandRecoveriesLeaveNoResidue) {
  constexpr int kRecoveries = 1000;
  ScriptedKeyboard keys;
  keys.typeAtWait("x");
  for (int i = 0; i < kRecoveries; ++i) {
    switch (i % 3) {
      case 0: typeAtWait(keys.typeAtWait("31"), {"0", "0", "5"}); break;  // division by zero
      case 1: typeAtWait(keys.typeAtWait("32"), {"1e38", "10"}); break;   // product too large
      default: typeAtWait(keys.typeAtWait("31"), {"1E39"}); break;        // typed value too large
    }
    keys.typeAtWait(i % 2 == 0 ? "9" : "k");  // closes the input-error screen
  }
  keys.typeAtWait("9");

  RecoveryLog log;
  EXPECT_TRUE(runToEnd(log, keys));
  EXPECT_EQ(keys.remaining(), 0u);
  EXPECT_EQ(log.errorScreens, kRecoveries);
  EXPECT_EQ(log.wrongErrorScreens, 0);
  EXPECT_EQ(log.recoveries, kRecoveries);
  EXPECT_EQ(log.wrongMainMenus, 0);
  EXPECT_NE(log.firstMainMenuDepth, 0u);
  EXPECT_EQ(log.deeperMainMenus, 0);
  EXPECT_EQ(compareDump(readFixture("shell_stop.txt"), dumpScreen(log.lastGrid, log.lastCursor)), "");
}

}  // namespace
}  // namespace kap::test
