#include <array>

#include "capacitors/capacitors.hpp"
#include "coils/coils.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/errors.hpp"
#include "resistors/resistors.hpp"
#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"

namespace kap {
namespace {

void drawMainMenu() {
  setColor(10, 0);
  clearScreen();
  keyString = readKey();  // the key that ended the previous screen's pause
  armErrorTrap(showInputErrorScreen);
  menuBar();
  endLine();
  endLine();
  printText("                 H O O F D M E N U");
  endLine();
  endLine();
  printText("                 1 - Weerstanden");
  endLine();
  endLine();
  printText("                 2 - Condensatoren");
  endLine();
  endLine();
  printText("                 3 - Spoelen");
  endLine();
  endLine();
  printText("                 9 - Stoppen");
  endLine();
  endLine();
  menuBar();
  endLine();
  printText("uw keuze ?");
  endLine();
}

constexpr std::array<MenuOption, 4> kMainOptions = {{
    {"1", runResistorMenu},
    {"2", runCapacitorMenu},
    {"3", runCoilMenu},
    {"9", showStopScreen},
}};

constexpr MenuScreen kMainMenu{drawMainMenu, kMainOptions, std::nullopt};

}  // namespace

void runMainMenu() {
  // A trapped failure leaves every menu and screen above this loop; the
  // input-error screen then runs here, and the next pass arms the trap again.
  for (;;) {
    if (landIfLeft<TrappedFailure>([] { runMenuScreen(kMainMenu); })) trapTarget()();
  }
}

void showInputErrorScreen() {
  clearScreen();
  setColor(30);
  for (int code = 224; code <= 254; ++code) {
    const char glyph = static_cast<char>(code);
    printText(ScreenText::codes(std::string_view(&glyph, 1)));
  }
  endLine();
  endLine();
  printText(" FOUTE INVOER......PROBEER OPNIEUW");
  endLine();
  endLine();
  endLine();
  printText("Druk toets.....");
  endLine();
  waitKey();
  setColor(10);
}

}  // namespace kap
