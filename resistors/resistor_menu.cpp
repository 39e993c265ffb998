#include <array>

#include "console/console.hpp"
#include "resistors/resistors.hpp"
#include "shell/menu_screen.hpp"

namespace kap {
namespace {

// Drawn in the colours it finds: light green from the main menu and after
// a calculation, light red after the colour-code table.
void drawResistorMenu() {
  clearScreen();
  keyString = readKey();  // the key that ended the previous screen's pause
  menuBar();
  endLine();
  printText("                   W E E R S T A N D E N");
  endLine();
  endLine();
  endLine();
  printText("        1 - Kleurcodetabel");
  endLine();
  endLine();
  endLine();
  printText("        2 - Vermogen berekenen bij een enkele weerstand");
  endLine();
  endLine();
  endLine();
  printText("        3 - Serieschakeling van 2 weerstanden");
  endLine();
  endLine();
  endLine();
  printText("        4 - Parallelschakeling van 2 Weerstanden");
  endLine();
  endLine();
  endLine();
  printText("        5 - Hoofdmenu");
  endLine();
  endLine();
  printText("uw keuze ? ");
  endLine();
}

constexpr std::array<MenuOption, 4> kOptions = {{
    {"1", showResistorColourCodes},
    {"2", showResistorPower},
    {"3", showSeriesResistors},
    {"4", showParallelResistors},
}};

}  // namespace

void runResistorMenu() { runMenuScreen(MenuScreen{drawResistorMenu, kOptions, "5"}); }

}  // namespace kap
