// The real terminal: the console's Display and Keyboard on a Unix terminal.
//
// While it lives, the terminal is in raw mode (no echo, no line editing, no
// signal keys: Ctrl+C, Ctrl+S and Ctrl+Q are plain keys), auto-wrap is off
// and the cursor is hidden except where the console shows it. The
// terminal's quit key (Ctrl+\ by default) and SIGINT or SIGQUIT from outside
// record the break request; its suspend key (Ctrl+Z) and SIGTSTP suspend;
// a resize repaints. Keys are read as soon as they are there, also at every
// break point, so that a quit key typed behind other keys is seen in time.
// The end of the input counts as the end of the keyboard: the console ends
// the run as on a break. Input that is no terminal is read as it is, with no
// mode changed. While the window is smaller than 80 x 24 (the notice shows)
// no key is handed out; a break request then ends the run at once.
// Descriptors 0 to 2 the process started without get /dev/null: a closed
// standard input is the end of the input, a closed standard output ends
// the run as a failed output does.
//
// restore() puts everything back as it was found and leaves the last screen
// visible, with the cursor at the console's cursor. SIGTERM, SIGHUP and
// every other ending signal restore and then end the process as those
// signals do, also while the terminal reads nothing; a fatal signal or
// std::terminate restores the terminal modes on an emergency path. A job
// in the background ends by those signals without touching the terminal,
// and after a suspend it stays stopped until it is in the foreground. A frame
// that could not be written is followed by a full repaint, about 100 ms
// later if no other frame comes first; an output that keeps failing, or
// never took a frame, ends the run. So do keys that cannot be read (not
// their end, nor a hang-up), a terminal that refuses raw mode, at the
// start or on a resume, and one that refuses its modes back: each with one
// line on standard error and status 1 (failure.hpp).
//
// The parts: input.hpp (keys), output.hpp (frames), raw_mode.hpp (termios),
// signals.hpp; the VT vocabulary they use is in vt/ (renderer.hpp,
// key_decoder.hpp, modes.hpp), the rules every layer shares in host/.
//
// Only one Terminal can exist at a time: signal handling is per process.
#pragma once

#include <memory>
#include <optional>

#include "console/display.hpp"
#include "console/keyboard.hpp"
#include "vt/renderer.hpp"

namespace kap::term {

struct TerminalOptions {
  int inFd = 0;   // keys are read from here; raw mode when it is a terminal
  int outFd = 1;  // frames are written here
  // The colours; by default from COLORTERM, TERM and NO_COLOR.
  std::optional<vt::ColourMode> colours;
  // The program's own start: one that it cannot serve (failure.hpp,
  // wrongStart) ends before anything is touched.
  bool refuseWrongStart = false;
};

class Terminal {
 public:
  // The program's terminal: standard input and output, and a wrong start
  // refused.
  Terminal();
  explicit Terminal(const TerminalOptions& options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Display& display();
  Keyboard& keyboard();

  // Hands the terminal back as it was found. Safe to call more than once.
  // A terminal that refuses its modes back ends the run with status 1.
  void restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kap::term
