// How the five menus take their keys, one table for all of them: a key that
// is no choice redraws the menu and nothing else, the back key leads to the
// menu above, and the key that ends a screen's pause is never a choice.
//
// Every menu draws itself by discarding one pending key: the key that ended
// the screen before it. So a key typed ahead behind a key that is no choice
// is discarded too, and the one after it is a choice again.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

struct Lead {
  const char* key;
  const char* fixture;  // the screen the key leads to
};

struct Menu {
  const char* name;
  const char* path;            // from the main menu, each key pressed at the wait
  const char* fixture;         // the menu as it is drawn when entered from above
  std::vector<Key> ownStrays;  // keys that are no choice here, besides kStrays
  Lead choice;                 // a choice that opens a screen with no lines to type
  Lead back;                   // to the menu above; the main menu's "9" ends the run
  const char* reenter;         // the key that opens this menu from the one above
  const char* toMain;          // the back keys from here up to the main menu
};
void PrintTo(const Menu& m, std::ostream* os) { *os << m.name; }

// Keys that are no choice of any menu: digits, letters, Space, Enter, Esc,
// some with the scan codes of their keys; extended keys read as code 0 and a
// scan code, and match no choice even when the scan code is the code of a
// digit (Alt+N reads 0 and '1', Alt+M 0 and '2', Alt+comma 0 and '3').
const Key kStrays[] = {
    {'0', 0}, {'0', 11},      {'6', 0},       {'6', 7}, {'a', 0}, {'a', 30}, {'q', 0}, {' ', 57}, {13, 28},
    {27, 1},  {0, scan::kUp}, {0, scan::kF1}, {0, '1'}, {0, '2'}, {0, '3'},  {0, '5'}, {0, '9'},
};

// The coil's choices all ask for lines to be typed: its back key stands in.
// clang-format off
const Menu kMenus[] = {
    // name             path  fixture                     own keys that are no choice
    //   choice                                    back                                reenter toMain
    {"Main",            "",   "shell_main_menu.txt",      {{'4', 0}, {'5', 0}, {'7', 0}, {'8', 0}},
       {"3", "coil_menu.txt"},                     {"9", "shell_stop.txt"},            "",     ""},
    {"Resistor",        "1",  "resistor_menu_green.txt",  {{'7', 0}, {'8', 0}, {'9', 0}},
       {"1", "resistor_colour_codes.txt"},         {"5", "shell_main_menu.txt"},       "1",    "5"},
    {"Capacitor",       "2",  "capacitor_menu.txt",       {{'7', 0}, {'8', 0}, {'9', 0}},
       {"4", "capacitor_table_menu.txt"},          {"5", "shell_main_menu.txt"},       "2",    "5"},
    {"CapacitorTable",  "24", "capacitor_table_menu.txt", {{'5', 0}, {'7', 0}, {'8', 0}, {'9', 0}},
       {"1", "capacitor_tantalum_table.txt"},      {"4", "capacitor_menu.txt"},        "4",    "45"},
    {"Coil",            "3",  "coil_menu.txt",            {{'4', 0}, {'5', 0}, {'7', 0}, {'8', 0}, {'9', 0}},
       {"3", "shell_main_menu.txt"},               {"3", "shell_main_menu.txt"},       "3",    "3"},
};
// clang-format on

std::string keyName(Key key) {
  if (key.code >= 0x21 && key.code < 0x7F)
    return std::string(1, static_cast<char>(key.code)) + "/" + std::to_string(key.scan);
  return std::to_string(key.code) + "/" + std::to_string(key.scan);
}

bool endsTheRun(const Lead& lead) { return std::string_view(lead.fixture) == "shell_stop.txt"; }

ScriptedKeyboard& toMenu(ScriptedKeyboard& keys, const Menu& m) { return fromTitle(keys, m.path); }

class MenuKeys : public ::testing::TestWithParam<Menu> {};

TEST_P(MenuKeys, KeyThatIsNoChoiceRedrawsTheMenuAndNothingElse) {
  const Menu& m = GetParam();
  std::vector<Key> strays(std::begin(kStrays), std::end(kStrays));
  strays.insert(strays.end(), m.ownStrays.begin(), m.ownStrays.end());
  for (const Key key : strays) {
    SCOPED_TRACE("key " + keyName(key));
    ScriptedKeyboard stay;
    toMenu(stay, m).pressAtWait(key);
    const Outcome out = runWhole(stay);
    EXPECT_FALSE(out.runEnded);
    EXPECT_EQ(stay.remaining(), 0u);
    expectScreen(out, m.fixture);

    // The redraw discards the next key typed ahead, even the back key...
    ScriptedKeyboard swallowed;
    toMenu(swallowed, m).pressAtWait(key).type(m.back.key);
    expectScreen(runWhole(swallowed), m.fixture);

    // ...and takes the one after it as a choice again.
    ScriptedKeyboard then;
    toMenu(then, m).pressAtWait(key).type(m.back.key).type(m.choice.key);
    expectScreen(runWhole(then), m.choice.fixture);

    // The menu still dispatches what is pressed at its next wait.
    ScriptedKeyboard next;
    toMenu(next, m).pressAtWait(key).typeAtWait(m.choice.key);
    expectScreen(runWhole(next), m.choice.fixture);
  }
}

TEST_P(MenuKeys, BackKeyLeadsToTheMenuAboveWithNoStrayChoice) {
  const Menu& m = GetParam();
  ScriptedKeyboard keys;
  toMenu(keys, m).typeAtWait(m.back.key);
  const Outcome out = runWhole(keys);
  EXPECT_EQ(out.runEnded, endsTheRun(m.back));
  EXPECT_EQ(keys.remaining(), 0u);
  expectScreen(out, m.back.fixture);

  if (*m.reenter != '\0') {
    // The menu above took over cleanly: its key opens this menu again.
    ScriptedKeyboard again;
    toMenu(again, m).typeAtWait(m.back.key).typeAtWait(m.reenter);
    expectScreen(runWhole(again), m.fixture);

    // The back keys up to the main menu: light green, waiting for a choice.
    ScriptedKeyboard up;
    toMenu(up, m).typeAtWait(m.toMain);
    const Outcome main = runWhole(up);
    EXPECT_EQ(up.remaining(), 0u);
    expectScreen(main, "shell_main_menu.txt");
    EXPECT_EQ(main.attribute, 0x0A);
  }
}

INSTANTIATE_TEST_SUITE_P(FiveMenus, MenuKeys, ::testing::ValuesIn(kMenus), caseName<Menu>);

// A screen under a menu, and the keys that end its pause: each is left for
// the menu's redraw to discard, even the menu's back key or one of its
// choices. Then a key typed ahead is the menu's next choice, and the back
// key pressed at the wait leads up.
struct Pause {
  const char* name;
  const Menu* menu;
  const char* path;                // from the main menu, each key at the wait, to the screen
  const char* ahead;               // then typed ahead, to the screen
  std::vector<std::string> lines;  // typed into the screen, ahead and at the prompts
  const char* pauseKeys;           // each ends the pause in a run of its own
  bool pauseAtWait;                // pressed at the pause's wait, or typed ahead
  const char* fixture;             // the menu after the pause
  Lead then;                       // a choice typed ahead behind the pause key
};
void PrintTo(const Pause& p, std::ostream* os) { *os << p.name; }

const Menu& kMain = kMenus[0];
const Menu& kResistor = kMenus[1];
const Menu& kCapacitor = kMenus[2];
const Menu& kCapacitorTable = kMenus[3];
const Menu& kCoil = kMenus[4];

// clang-format off
const Pause kPauses[] = {
    // name, menu, path, typed ahead to the screen, lines, pause keys, at the wait,
    //   the menu after the pause, a choice typed ahead behind the pause key
    //
    // after the table the resistor menu is light red; after a calculation
    // light green again
    {"ResistorTable", &kResistor, "11", "", {}, "12345", false,
       "resistor_menu_red.txt", {"5", "shell_main_menu.txt"}},
    {"ResistorPowerAfterTheTable", &kResistor, "11", " 2", {"100", "10"}, "52", false,
       "resistor_menu_green.txt", {"5", "shell_main_menu.txt"}},
    {"ResistorSeriesAfterTheTable", &kResistor, "11", " 3", {"100", "200", "30"}, "53", false,
       "resistor_menu_green.txt", {"5", "shell_main_menu.txt"}},
    {"ResistorParallelAfterTheTable", &kResistor, "11", " 4", {"12", "6", "3"}, "54", false,
       "resistor_menu_green.txt", {"5", "shell_main_menu.txt"}},
    {"CapacitorSeries", &kCapacitor, "21", "", {"100", "47"}, "5", true,
       "capacitor_menu.txt", {"4", "capacitor_table_menu.txt"}},
    {"CapacitorReactance", &kCapacitor, "22", "", {"50", "10e-6"}, "5", true,
       "capacitor_menu.txt", {"4", "capacitor_table_menu.txt"}},
    {"CapacitorRc", &kCapacitor, "23", "", {"1e3", "1e-6"}, "52", true,
       "capacitor_menu.txt", {"4", "capacitor_table_menu.txt"}},
    {"TantalumTable", &kCapacitorTable, "241", "", {}, "4", true,
       "capacitor_table_menu.txt", {"2", "capacitor_ceramic_table.txt"}},
    {"CeramicTable", &kCapacitorTable, "242", "", {}, "4", true,
       "capacitor_table_menu.txt", {"2", "capacitor_ceramic_table.txt"}},
    {"PlasticFilmTable", &kCapacitorTable, "243", "", {}, "41", true,
       "capacitor_table_menu.txt", {"2", "capacitor_ceramic_table.txt"}},
    {"AirCoil", &kCoil, "31", "", {"10", "2", "100"}, "3129", true,
       "coil_menu.txt", {"3", "shell_main_menu.txt"}},
    {"CoilReactance", &kCoil, "32", "", {"50", "1"}, "3129", true,
       "coil_menu.txt", {"3", "shell_main_menu.txt"}},
    // the input-error screen's pause, under the main menu (the air coil
    // divides by zero): even "9" stops nothing there
    {"InputErrorScreen", &kMain, "31", "", {"0", "0", "5"}, "9", true,
       "shell_main_menu.txt", {"3", "coil_menu.txt"}},
};
// clang-format on

class PauseKeys : public ::testing::TestWithParam<Pause> {};

TEST_P(PauseKeys, KeyEndingAScreenPauseIsNeverAChoice) {
  const Pause& p = GetParam();
  for (const bool linesAhead : {true, false}) {
    for (const char* k = p.pauseKeys; *k != '\0'; ++k) {
      const std::string pauseKey(1, *k);
      SCOPED_TRACE(std::string("pause ended with ") + pauseKey + (linesAhead ? ", lines typed ahead" : ""));
      const auto toPause = [&](ScriptedKeyboard& keys) -> ScriptedKeyboard& {
        fromTitle(keys, p.path).type(p.ahead);
        if (linesAhead) {
          typeAhead(keys, p.lines);
        } else {
          for (const std::string& line : p.lines) keys.typeAtWait(line).pressAtWait(Key{13, 28});
        }
        return p.pauseAtWait ? keys.typeAtWait(pauseKey) : keys.type(pauseKey);
      };
      ScriptedKeyboard keys;
      const Outcome out = runWhole(toPause(keys));
      EXPECT_FALSE(out.runEnded);
      EXPECT_EQ(keys.remaining(), 0u);
      expectScreen(out, p.fixture);

      ScriptedKeyboard then;
      toPause(then).type(p.then.key);
      expectScreen(runWhole(then), p.then.fixture);

      ScriptedKeyboard back;
      toPause(back).typeAtWait(p.menu->back.key);
      const Outcome up = runWhole(back);
      EXPECT_EQ(up.runEnded, endsTheRun(p.menu->back));
      expectScreen(up, p.menu->back.fixture);
      if (*p.menu->reenter != '\0') {
        // Entered again from above, the menu is drawn as it is from there.
        ScriptedKeyboard again;
        toPause(again).typeAtWait(p.menu->back.key).typeAtWait(p.menu->reenter);
        expectScreen(runWhole(again), p.menu->fixture);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachScreen, PauseKeys, ::testing::ValuesIn(kPauses), caseName<Pause>);

}  // namespace
}  // namespace kap::test
