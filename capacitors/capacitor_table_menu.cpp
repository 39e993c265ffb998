/*
 * Draws the menu of capacitor colour-code tables and lets runMenuScreen pair its keys with the
 * three table screens. It is itself opened by key "4" of the capacitor menu.
 */
#include <array>

#include "capacitors/capacitors.hpp"
#include "console/console.hpp"
#include "shell/menu_screen.hpp"

namespace kap {
namespace {

void drawCapacitorTableMenu() {
  setColor(10, 0);
  clearScreen();
  keyString = readKey();  // the key that ended the previous table's pause
  menuBar();
  endLine();
  printText("            K L E U R C O D E T A B E L L E N ");
  endLine();
  endLine();
  printText("            1 - Tantaalcondensatoren");
  endLine();
  endLine();
  printText("            2 - Keramische condensatoren");
  endLine();
  endLine();
  printText("            3 - Kunststof condensatoren");
  endLine();
  endLine();
  printText("            4 - Terug naar vorig menu");
  endLine();
  endLine();
  menuBar();
  endLine();
  printText("Uw keuze ? ");
  endLine();
}

// Tantalum, ceramic and plastic film, in the order of the drawn lines; renumbering a line means
// changing its key here and, for the last line, the "4" below.
constexpr std::array<MenuOption, 3> kOptions = {{
    {"1", showTantalumColourCodes},
    {"2", showCeramicColourCodes},
    {"3", showPlasticFilmColourCodes},
}};

}  // namespace

// Returns with its back key "4" in the key string.
void runCapacitorTableMenu() { runMenuScreen(MenuScreen{drawCapacitorTableMenu, kOptions, "4"}); }

}  // namespace kap
