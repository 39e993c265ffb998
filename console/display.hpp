// What the console needs from a screen: show a whole frame, sound a beep.
#pragma once

#include "console/screen.hpp"

namespace kap {

class Display {
 public:
  virtual ~Display() = default;

  // Make the screen show this grid and cursor. Called before every wait
  // for a key and at the end of the run, never per cell: a display is free
  // to send only what changed since the last call.
  virtual void present(const Grid& grid, const Cursor& cursor) = 0;

  // A short beep (code 7 written to the screen). Shown with the next frame.
  virtual void beep() = 0;
};

}  // namespace kap
