/*
 * Runs the program on a console local to the call, with keyString emptied first.
 */
#include "console/console.hpp"
#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"

namespace kap {

bool runToEnd(Display& display, Keyboard& keyboard) {
  keyString.clear();
  Console console(display, keyboard);
  return landIfLeft<RunEnded>([] { runProgram(); });
}

}  // namespace kap
