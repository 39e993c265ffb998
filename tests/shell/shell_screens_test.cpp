#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

TEST(ShellScreens, TitleScreenWaitsForAKey) {
  ScriptedKeyboard keys;
  const Outcome out = runWhole(keys);
  EXPECT_FALSE(out.runEnded);
  expectScreen(out, "shell_title.txt");
}

TEST(ShellScreens, AnyKeyEndsTheTitleAndShowsTheMainMenu) {
  const struct {
    const char* name;
    Key key;
  } cases[] = {{"letter", Key{'x', 0}}, {"9", Key{'9', 0}}, {"F1", Key{0, 59}}, {"Enter", Key{13, 28}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeyboard keys;
    keys.pressAtWait(c.key);
    expectScreen(runWhole(keys), "shell_main_menu.txt");
  }
}

// A key typed before the title screen is drawn ends its pause as soon as it
// is drawn; it is taken there and so is no choice in the main menu.
TEST(ShellScreens, KeyTypedAheadIsTakenByTheTitleScreen) {
  ScriptedKeyboard keys;
  keys.type("3");
  const Outcome out = runWhole(keys);
  expectScreen(out, "shell_main_menu.txt");
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST(ShellScreens, NineEndsTheRunOnTheStopScreen) {
  ScriptedKeyboard keys;
  keys.typeAtWait("x9");
  const Outcome out = runWhole(keys);
  EXPECT_TRUE(out.runEnded);
  EXPECT_EQ(out.cursor, (Cursor{18, 1, true}));
  expectScreen(out, "shell_stop.txt");
}

TEST(ShellScreens, FailureShowsTheBlinkingInputErrorScreen) {
  ScriptedKeyboard keys;
  keys.typeAtWait("x");
  typeAtWait(keys.typeAtWait("31"), {"0", "0", "5"});  // the air coil divides by zero
  const Outcome out = runWhole(keys);
  EXPECT_FALSE(out.runEnded);
  expectScreen(out, "shell_input_error.txt");
}

// The screen is cleared in whatever colours were current at the failure;
// after its key the foreground is light green and the key is still pending.
TEST(ShellScreens, InputErrorScreenClearsInTheCurrentColours) {
  ScriptedKeyboard keys;
  keys.typeAtWait("k");
  std::string pending;
  std::uint8_t afterKey = 0;
  const Outcome out = drive(keys, [&] {
    startConsole();
    setColor(12, 0);
    showInputErrorScreen();
    afterKey = Console::current().attribute();
    pending = readKey();
  });
  EXPECT_EQ(afterKey, 0x0A);
  EXPECT_EQ(pending, "k");
  // The fixture's screen, with its blanks in light red instead of green.
  std::string expected = readFixture("shell_input_error.txt");
  ASSERT_FALSE(expected.empty());
  std::size_t colours = 0;  // after the 25 rows of glyphs
  for (int row = 0; row < kRows; ++row) colours = expected.find('\n', colours) + 1;
  for (std::size_t at = colours; at < expected.find("cursor"); ++at) {
    if (expected[at] == 'G') expected[at] = 'R';
  }
  EXPECT_EQ(compareDump(expected, out.dump()), "") << out.dump();
}

}  // namespace
}  // namespace kap::test
