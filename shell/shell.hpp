// The program shell: start-up with the title screen, the main menu, the
// input-error screen that every trapped failure leads to, and the stop screen.
#pragma once

#include "console/display.hpp"
#include "console/keyboard.hpp"

namespace kap {

// One whole run of the program on a console of this display and keyboard,
// from an empty key string to the end of the run (the stop screen, a break,
// the end of the input, a fatal error). True when the run ended; false only
// if runProgram returned, which it never should. Whatever else the keyboard
// throws passes through.
bool runToEnd(Display& display, Keyboard& keyboard);

void runProgram();            // the title screen, then the main menu; never returns
[[noreturn]] void showStopScreen();
void runMainMenu();           // never returns
void showInputErrorScreen();  // the target of the input-error trap

}  // namespace kap
