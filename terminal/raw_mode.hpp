// The terminal modes (termios) of raw mode, and setting them.
#pragma once

#include <termios.h>

#include "vt/key_decoder.hpp"

namespace kap::term {

// The modes found, changed into raw mode: every key press reaches the
// program as it is typed, and bytes go out as written.
termios rawModes(termios found);

// The terminal's quit and suspend keys, as the user has them set.
vt::KeyDecoder::SignalKeys signalKeysOf(const termios& t);

// Sets the modes once the output queued so far has gone out (TCSADRAIN);
// interrupted calls are retried. Returns whether they were set.
bool setModes(int fd, const termios& t);

// Whether the terminal hung up (its other side is gone): it then fails
// reads and mode changes, and that is its end, not a fault.
bool hungUp(int fd);

// Sets the modes at once, without waiting for queued output (TCSANOW), as
// when the output may never drain: a terminal that reads nothing.
bool setModesNow(int fd, const termios& t);

}  // namespace kap::term
