// How the capacitor menu and the colour-code table menu take their keys:
// the back keys, keys that are no option, and the key that ends a pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

TEST(CapacitorMenus, TableMenuBackKeyReturnsToCapacitorMenuThenFiveToMainMenu) {
  {
    ScriptedKeyboard keys;
    fromTitle(keys, "244");
    const Outcome out = runWhole(keys);
    EXPECT_EQ(keys.remaining(), 0u);
    expectScreen(out, "capacitor_menu.txt");
  }
  {
    ScriptedKeyboard keys;
    fromTitle(keys, "2445");
    const Outcome out = runWhole(keys);
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_TRUE(showsMainMenu(out.grid, out.cursor)) << out.dump();
  }
}

TEST(CapacitorMenus, CapacitorMenuBackKeyReturnsToMainMenu) {
  ScriptedKeyboard keys;
  fromTitle(keys, "25");
  const Outcome out = runWhole(keys);
  EXPECT_TRUE(showsMainMenu(out.grid, out.cursor)) << out.dump();
}

// Keys that are no option: digits past the options, letters, Enter, an
// arrow key (a two-character key string), a function key.
const Key kNoOptionKeys[] = {
    {'0', 0}, {'6', 0}, {'9', 0}, {'a', 0}, {'5', 0}, {13, 28}, {0, scan::kUp}, {0, scan::kF1},
};

TEST(CapacitorMenus, KeyThatIsNoOptionRedrawsTheMenu) {
  for (const Key& key : kNoOptionKeys) {
    SCOPED_TRACE("key " + std::to_string(key.code) + "/" + std::to_string(key.scan));
    const bool backOfCapacitorMenu = key == Key{'5', 0};
    if (!backOfCapacitorMenu) {
      ScriptedKeyboard keys;
      fromTitle(keys, "2");
      keys.pressAtWait(key);
      const Outcome out = runWhole(keys);
      EXPECT_EQ(keys.remaining(), 0u);
      expectScreen(out, "capacitor_menu.txt");
    }
    ScriptedKeyboard keys;
    fromTitle(keys, "24");
    keys.pressAtWait(key);
    const Outcome out = runWhole(keys);
    EXPECT_EQ(keys.remaining(), 0u);
    expectScreen(out, "capacitor_table_menu.txt");
  }
}

// The key that ends a screen's pause is discarded by the menu's redraw,
// even when it is that menu's back key or one of its options.
TEST(CapacitorMenus, KeyEndingAPauseIsNeverAChoice) {
  struct Case {
    const char* menuKeys;
    std::vector<const char*> typed;
    const char* pauseKey;
    const char* fixture;
  };
  const Case cases[] = {
      {"41", {}, "4", "capacitor_table_menu.txt"},       {"42", {}, "4", "capacitor_table_menu.txt"},
      {"43", {}, "4", "capacitor_table_menu.txt"},       {"43", {}, "1", "capacitor_table_menu.txt"},
      {"1", {"100", "47"}, "5", "capacitor_menu.txt"},   {"2", {"50", "10e-6"}, "5", "capacitor_menu.txt"},
      {"3", {"1e3", "1e-6"}, "5", "capacitor_menu.txt"}, {"3", {"1e3", "1e-6"}, "2", "capacitor_menu.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.menuKeys + ", pause key " + c.pauseKey);
    ScriptedKeyboard keys;
    fromTitle(keys, "2").typeAtWait(c.menuKeys);
    for (const char* line : c.typed) keys.type(line).enter();
    keys.typeAtWait(c.pauseKey);
    const Outcome out = runWhole(keys);
    EXPECT_EQ(keys.remaining(), 0u);
    expectScreen(out, c.fixture);
  }
}

// A screen returns with its pause key still pending; the menu discards
// exactly that one, so a key typed ahead after it is the next choice.
TEST(CapacitorMenus, KeyTypedAheadAfterAPauseIsTheNextChoice) {
  {
    ScriptedKeyboard keys;
    fromTitle(keys, "241");
    keys.typeAtWait("4").type("2");
    const Outcome out = runWhole(keys);
    EXPECT_EQ(keys.remaining(), 0u);
    expectScreen(out, "capacitor_ceramic_table.txt");
  }
  {
    ScriptedKeyboard keys;
    fromTitle(keys, "21");
    typeAhead(keys, {"100", "47"});
    keys.typeAtWait("5").type("2");
    const Outcome out = runWhole(keys);
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_EQ(rowText(out.grid, 1), fullRow("Een condensator van een bepaalde waarde heeft voor een"));
    EXPECT_EQ(rowText(out.grid, 10), fullRow("Frequentie in Herz: "));
  }
}

}  // namespace
}  // namespace kap::test
