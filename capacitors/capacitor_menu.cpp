/*
 * Draws the Dutch capacitor menu and hands it to runMenuScreen together with the screens its keys
 * open. The drawing also stores the pending key in keyString, replacing what was there.
 */
#include <array>

#include "capacitors/capacitors.hpp"
#include "console/console.hpp"
#include "shell/menu_screen.hpp"

namespace kap {
namespace {

void drawCapacitorMenu() {
  clearScreen();
  setColor(10, 0);
  keyString = readKey();  // the key that ended the previous screen's pause
  menuBar();
  endLine();
  endLine();
  printText("              C O N D E N S A T O R E N");
  endLine();
  endLine();
  printText("              1 - Serieschakelen van condensatoren ");
  endLine();
  endLine();
  printText("              2 - Reactantie van condensatoren");
  endLine();
  endLine();
  printText("              3 - RC tijden ");
  endLine();
  endLine();
  printText("              4 - Diverse kleurcode tabellen");
  endLine();
  endLine();
  printText("              5 - Terug naar hoofdmenu");
  endLine();
  endLine();
  menuBar();
  endLine();
  printText(" Uw keuze ? ");
  endLine();
}

// The keys must match the numbers drawn above. "5" is missing here because runCapacitorMenu passes
// it separately, as the key that goes back.
constexpr std::array<MenuOption, 4> kOptions = {{
    {"1", showSeriesCapacitors},
    {"2", showCapacitiveReactance},
    {"3", showRcTimeConstant},
    {"4", runCapacitorTableMenu},
}};

}  // namespace

void runCapacitorMenu() { runMenuScreen(MenuScreen{drawCapacitorMenu, kOptions, "5"}); }

}  // namespace kap
