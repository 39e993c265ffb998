/*
 * Draws the opening and closing screens around one shared banner, which takes the colour its
 * caller has set. runProgram() starts the console, pauses for a key and hands control to the main
 * menu. showStopScreen() is that menu's option 9 and finishes through endRun().
 */
#include <array>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/text_row.hpp"
#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"

namespace kap {
namespace {

constexpr std::uint8_t kBlock = 219;  // █

constexpr std::array kBanner = {
    "       ╔        ╔══                               "_cp, "     ╔═╣orkasn  ╚═╗ oftware                       "_cp,
    "     ╚═╝        ══╝                               "_cp, "                                                  "_cp,
    "     K A P T O R I N A                            "_cp, "                                                  "_cp,
    "                  versie 2.1                      "_cp, "                                                  "_cp,
    "                                                  "_cp, "                                                  "_cp,
    "                                                  "_cp, "   Door: Yko Vorkasn                              "_cp,
    "                                                  "_cp,
};

// The block bars with the banner between them, shared by both screens.
void drawBanner() {
  bar(kBlock);
  printText(" ");
  endLine();
  printRows(kBanner);
  bar(kBlock);
  printText("  ");
  endLine();
}

}  // namespace

void runProgram() {
  startConsole();
  setColor(12, 0);
  clearScreen();
  drawBanner();
  printText("    Druk op een toets.......");
  endLine();
  waitKey();
  // waitKey() leaves the key pending, so it is taken here. The main menu's first draw reads once
  // more and overwrites keyString.
  keyString = readKey();
  runMainMenu();
}

void showStopScreen() {
  setColor(12, 0);
  clearScreen();
  drawBanner();
  printText("  ");
  endLine();
  setColor(28);
  printText("    PROGRAMMA GESTOPT");
  endLine();
  // Has to stay last: the function is declared [[noreturn]], so running off its end would be
  // undefined behaviour.
  endRun();
}

}  // namespace kap
