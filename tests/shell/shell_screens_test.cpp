#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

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
  expectInputErrorScreen(out, 0x0C);
}

}  // namespace
}  // namespace kap::test
