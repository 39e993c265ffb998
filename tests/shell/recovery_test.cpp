#include <cstdint>

#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

// A display that checks every frame of a long run as it is shown: each
// input-error screen, and the main menu that follows it, against their
// fixtures, and the stack depth at which each of those main menus waits.
class RecoveryLog final : public Display {
 public:
  RecoveryLog() : errorScreen_(readFixture("shell_input_error.txt")), mainMenu_(readFixture("shell_main_menu.txt")) {}

  void present(const Grid& grid, const Cursor& cursor) override {
    lastGrid = grid;
    lastCursor = cursor;
    if (showsInputErrorScreen(grid, cursor)) {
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
