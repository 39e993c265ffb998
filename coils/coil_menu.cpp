#include <array>

#include "coils/coils.hpp"
#include "console/console.hpp"
#include "shell/menu_screen.hpp"

namespace kap {
namespace {

// Drawn in the colours it finds: both coil screens leave light green.
void drawCoilMenu() {
  clearScreen();
  keyString = readKey();  // the key that ended the previous screen's pause
  menuBar();
  endLine();
  printText("                 S P O E L E N");
  endLine();
  endLine();
  printText("              1 - Luchtspoelen");
  endLine();
  endLine();
  printText("              2 - Reactantie van een spoel");
  endLine();
  endLine();
  printText("              3 - Terug naar hoofdmenu");
  endLine();
  endLine();
  menuBar();
  endLine();
  printText("Uw keuze ? ");
  endLine();
}

constexpr std::array<MenuOption, 2> kOptions = {{
    {"1", showAirCoilInductance},
    {"2", showInductiveReactance},
}};

}  // namespace

void runCoilMenu() { runMenuScreen(MenuScreen{drawCoilMenu, kOptions, "3"}); }

}  // namespace kap
