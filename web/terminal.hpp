// The page's terminal: the console's Display and Keyboard for the program
// compiled to WebAssembly (wasm32-wasi).
//
// Frames go through the renderer as VT bytes to standard output, which the
// page hands to its xterm.js terminal (and node's node:wasi to a real
// terminal, for the tests). Keys come from standard input as the bytes a
// terminal sends and go through the key decoder. The break combination
// arrives as the byte of Ctrl+\ (the page sends it for Ctrl+Break too).
// Keys are looked for without waiting at every break point, with WASI's
// poll_oneoff; a wait blocks in poll_oneoff, which the page suspends
// (binaryen's Asyncify) until a key comes. A lone Esc is
// resolved by time, as in the terminal.
//
// The host gives the modes: the page's terminal is raw by nature, and the
// node runner sets raw mode itself (WASI has no termios). The terminal is
// always 80 x 25.
//
// restore() leaves the last screen in place with the cursor shown at the
// console's cursor, and auto-wrap on again.
#pragma once

#include <memory>

#include "console/display.hpp"
#include "console/keyboard.hpp"

namespace kap::web {

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Display& display();
  Keyboard& keyboard();

  // Hands the terminal back as it was found. Safe to call more than once.
  void restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kap::web
