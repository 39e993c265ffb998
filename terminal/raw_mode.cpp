#include "terminal/raw_mode.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/signals.hpp"

namespace kap::term {

termios rawModes(termios t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);  // the program draws what it shows
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON);         // no line editing: byte by byte
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);         // Ctrl+V and Ctrl+O are plain keys
  // No signal keys: Ctrl+C is the ordinary key 3, and the quit and suspend
  // keys arrive as bytes that the key decoder turns into the break request
  // and a suspend. With ISIG on, the quit key would send SIGQUIT to the
  // whole foreground group and kill a `make run` above the program.
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON);                   // Ctrl+S and Ctrl+Q are keys, not flow control
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter stays CR, Ctrl+J stays LF
  t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);                 // all eight bits: UTF-8
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT);                 // a line break condition is no SIGINT
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes go out as written: the renderer sends CR LF itself
  t.c_cc[VMIN] = 1;                            // a read returns as soon as one byte is there
  t.c_cc[VTIME] = 0;
  return t;
}

vt::KeyDecoder::SignalKeys signalKeysOf(const termios& t) {
  auto key = [](cc_t c) -> std::optional<std::uint8_t> {
    if (c == _POSIX_VDISABLE) return std::nullopt;
    return static_cast<std::uint8_t>(c);
  };
  return vt::KeyDecoder::SignalKeys{key(t.c_cc[VQUIT]), key(t.c_cc[VSUSP])};
}

bool setModes(int fd, const termios& t) {
  while (tcsetattr(fd, TCSADRAIN, &t) != 0) {
    // From the background the call stops the process (SIGTTOU) until it is
    // continued, and is then tried again: but not once an ending signal came.
    if (errno != EINTR || signals::terminatePending()) return false;
  }
  return true;
}

bool hungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

bool setModesNow(int fd, const termios& t) {
  while (tcsetattr(fd, TCSANOW, &t) != 0) {
    if (errno != EINTR || signals::terminatePending()) return false;
  }
  return true;
}

}  // namespace kap::term
