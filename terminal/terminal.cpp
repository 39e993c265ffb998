#include "terminal/terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"
#include "terminal/signals.hpp"

namespace kap::term {
namespace {

using Clock = KeyDecoder::Clock;

// Raw mode: every key press reaches the program as it is typed.
termios rawModes(termios t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);  // the program draws what it shows
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON);         // no line editing: byte by byte
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);         // Ctrl+V and Ctrl+O are plain keys
  t.c_lflag |= ISIG;    // the quit key (Ctrl+\) and Ctrl+Z stay signals ...
  t.c_cc[VINTR] = _POSIX_VDISABLE;  // ... but Ctrl+C is the ordinary key 3
  t.c_lflag |= NOFLSH;  // and a signal key does not throw away the keys typed ahead
  t.c_iflag &= ~static_cast<tcflag_t>(IXON);   // Ctrl+S and Ctrl+Q are keys, not flow control
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter stays CR, Ctrl+J stays LF
  t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // all eight bits: UTF-8
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a line break condition is no SIGINT
  t.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there
  t.c_cc[VTIME] = 0;
  return t;
}

bool setModes(int fd, const termios& t) {
  while (tcsetattr(fd, TCSADRAIN, &t) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

struct Terminal::Impl {
  // --- Display -----------------------------------------------------------
  class TtyDisplay final : public Display {
   public:
    explicit TtyDisplay(Impl& impl) : impl_(impl) {}
    void present(const Grid& grid, const Cursor& cursor) override { impl_.present(grid, cursor); }
    void beep() override { impl_.renderer.bell(); }

   private:
    Impl& impl_;
  };

  // --- Keyboard ----------------------------------------------------------
  class TtyKeyboard final : public Keyboard {
   public:
    explicit TtyKeyboard(Impl& impl) : impl_(impl) {}
    std::optional<Key> nextKey(Wait wait) override { return impl_.nextKey(wait); }
    bool inputEnded() const override { return impl_.ended && !impl_.decoder.hasKey(); }
    bool breakRequested() const override { return signals::breakRequest().load(); }
    void clearBreak() override { signals::breakRequest() = false; }
    void discardTypeAhead() override { impl_.discardTypeAhead(); }

   private:
    Impl& impl_;
  };

  // Each change of mode with the step that undoes it, undone in reverse.
  struct Undo {
    std::string bytes;     // written to the output, or
    bool modes = false;    // the saved terminal modes set again
  };

  explicit Impl(const TerminalOptions& o)
      : inFd(o.inFd),
        outFd(o.outFd),
        inIsTty(isatty(o.inFd) == 1),
        renderer(o.colours.value_or(colourModeFor(std::getenv("COLORTERM"), std::getenv("NO_COLOR")))),
        display(*this),
        keyboard(*this) {
    if (inIsTty && tcgetattr(inFd, &saved) != 0) inIsTty = false;
    signals::install();
    signals::setEmergencyRestore(inFd, inIsTty ? &saved : nullptr, outFd);
    signals::breakRequest() = false;
    updateSize();
    enter();
  }

  ~Impl() {
    leave();
    signals::uninstall();
  }

  // Into our modes: raw input, auto-wrap off, cursor hidden.
  void enter() {
    if (inIsTty && setModes(inFd, rawModes(saved))) undo.push_back(Undo{{}, true});
    writeAll("\x1b[?7l");  // writing the last cell must never scroll
    undo.push_back(Undo{"\x1b[?7h"});
    writeAll("\x1b[?25l");
    undo.push_back(Undo{"\x1b[?25h"});
    renderer.invalidate();
    signals::modesActive() = true;
  }

  // Back to the modes found: the last screen stays, the colours are reset,
  // the cursor stands visible at the console's cursor.
  void leave() {
    if (!signals::modesActive().exchange(false)) return;
    std::string out;
    renderer.leave(lastCursor, out);
    while (!undo.empty()) {
      const Undo step = undo.back();
      undo.pop_back();
      if (step.modes) {
        writeAll(out);
        out.clear();
        setModes(inFd, saved);
      } else {
        out += step.bytes;
      }
    }
    writeAll(out);
  }

  void updateSize() {
    winsize ws{};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      renderer.resize(ws.ws_col, ws.ws_row);
    } else if (ioctl(inFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      renderer.resize(ws.ws_col, ws.ws_row);
    }
  }

  void present(const Grid& grid, const Cursor& cursor) {
    lastGrid = grid;
    lastCursor = cursor;
    presented = true;
    if (finished) return;
    if (signals::takeResize()) updateSize();
    frame.clear();
    renderer.render(grid, cursor, frame);
    writeAll(frame);
  }

  void repaint() {
    if (!presented || finished) return;
    frame.clear();
    renderer.render(lastGrid, lastCursor, frame);
    writeAll(frame);
  }

  // One write per frame; the loop only covers partial writes and signals.
  void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(outFd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{outFd, POLLOUT, 0};  // someone else made the output non-blocking
        poll(&p, 1, -1);
      } else {
        return;  // the output is gone; keys may still come
      }
    }
  }

  // What the signal handlers recorded, carried out here and never in them.
  void actOnSignals() {
    if (const int sig = signals::takeTerminate()) {
      leave();
      signals::dieBy(sig);
    }
    if (signals::takeSuspend()) {
      leave();
      signals::stopProcess();
      signals::takeContinue();
      enter();
      repaint();
    }
    if (signals::takeContinue() && signals::modesActive()) {
      // Continued after a stop that was not ours: the shell may have reset the modes.
      if (inIsTty) setModes(inFd, rawModes(saved));
      writeAll("\x1b[?7l\x1b[?25l");
      renderer.invalidate();
      repaint();
    }
    if (signals::takeResize()) {
      updateSize();
      repaint();
    }
  }

  // Reads what the input has now (the caller knows it will not block).
  void readInput() {
    unsigned char buf[256];
    const ssize_t n = read(inFd, buf, sizeof buf);
    const auto now = Clock::now();
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) decoder.feed(buf[i], now);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      decoder.finish();  // end of input, or the terminal is gone (EIO)
      ended = true;
    }
  }

  std::optional<Key> nextKey(Wait wait) {
    for (;;) {
      actOnSignals();
      decoder.expire(Clock::now());
      if (auto key = decoder.take()) return key;
      if (ended) return std::nullopt;
      if (wait == Wait::ForKeyOrBreak && signals::breakRequest()) return std::nullopt;

      // Block in the kernel: until a byte or a signal comes, or the one
      // deadline of an unfinished Esc sequence passes.
      int timeout = -1;
      if (wait == Wait::None) {
        timeout = 0;
      } else if (const auto deadline = decoder.deadline()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
      }
      pollfd fds[2] = {{inFd, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
      const int n = poll(fds, signals::wakeFd() >= 0 ? 2 : 1, timeout);
      if (n < 0 && errno != EINTR) {
        decoder.finish();
        ended = true;
        continue;
      }
      if (n > 0 && fds[1].revents != 0) signals::drainWake();
      if (n > 0 && fds[0].revents != 0) readInput();
      if (wait == Wait::None) {
        actOnSignals();
        decoder.expire(Clock::now());
        return decoder.take();
      }
    }
  }

  void discardTypeAhead() {
    decoder.clear();
    if (inIsTty) tcflush(inFd, TCIFLUSH);
  }

  int inFd;
  int outFd;
  bool inIsTty;
  termios saved{};
  std::vector<Undo> undo;
  Renderer renderer;
  KeyDecoder decoder;
  bool ended = false;
  bool finished = false;  // restored for good
  bool presented = false;
  Grid lastGrid{};
  Cursor lastCursor{};
  std::string frame;
  TtyDisplay display;
  TtyKeyboard keyboard;
};

Terminal::Terminal() : Terminal(TerminalOptions{}) {}

Terminal::Terminal(const TerminalOptions& options) : impl_(std::make_unique<Impl>(options)) {}

Terminal::~Terminal() = default;

Display& Terminal::display() { return impl_->display; }
Keyboard& Terminal::keyboard() { return impl_->keyboard; }

void Terminal::restore() {
  impl_->leave();
  impl_->finished = true;
}

}  // namespace kap::term
