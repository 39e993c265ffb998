// The program shell: start-up with the title screen, the main menu, the
// input-error screen that every trapped failure leads to, and the stop screen.
#pragma once

namespace kap {

void runProgram();            // the title screen, then the main menu; never returns
[[noreturn]] void showStopScreen();
void runMainMenu();           // never returns
void showInputErrorScreen();  // the target of the input-error trap

}  // namespace kap
