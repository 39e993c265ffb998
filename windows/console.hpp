// The Windows console: the console's Display and Keyboard on the Win32
// console API.
//
// While it lives, the console's input is raw (no processed, line or echo
// input, no quick-edit, so that a click into the window never freezes the
// program), the console's 16 colours are the PC palette, and the cursor is
// hidden except where the console shows it. Each frame is written whole,
// with one WriteConsoleOutputW at the window's top-left, and only when
// something changed; blinking glyphs go off and on while the program waits
// for a key, on a timer that runs only while some glyph blinks. A window
// smaller than 80 x 25 shows a notice instead and holds the keys until it
// is large enough. Keys typed ahead wait in the type-ahead
// (host/type_ahead.hpp); what it has no room for waits in the console's
// own input buffer. Ctrl+Break records the break request, through the
// console's control handler or as a VK_CANCEL key; Ctrl+C is the key 3.
// Closing the window, logging off or shutting down end the input, and so
// the run.
//
// restore() leaves the last screen in the console with its glyphs visible,
// the PC palette set, the cursor visible at the console's cursor in the size
// it had, and the input mode as it was found.
//
// Only one Console can exist at a time: the control handler is per
// process.
#pragma once

#include <memory>

#include "console/display.hpp"
#include "console/keyboard.hpp"

namespace kap::win {

class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Display& display();
  Keyboard& keyboard();

  // Hands the console back as described above. Safe to call more than once.
  void restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kap::win
