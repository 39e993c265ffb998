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
#include <utility>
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
  // No signal keys: Ctrl+C is the ordinary key 3, and the quit and suspend
  // keys arrive as bytes that the key decoder turns into the break request
  // and a suspend. With ISIG on, the quit key would send SIGQUIT to the
  // whole foreground group and kill a `make run` above the program.
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON);   // Ctrl+S and Ctrl+Q are keys, not flow control
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter stays CR, Ctrl+J stays LF
  t.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // all eight bits: UTF-8
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a line break condition is no SIGINT
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes go out as written: the renderer sends CR LF itself
  t.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there
  t.c_cc[VTIME] = 0;
  return t;
}

// The terminal's quit and suspend keys, as the user has them set.
KeyDecoder::SignalKeys signalKeysOf(const termios& t) {
  auto key = [](cc_t c) -> std::optional<std::uint8_t> {
    if (c == _POSIX_VDISABLE) return std::nullopt;
    return static_cast<std::uint8_t>(c);
  };
  return KeyDecoder::SignalKeys{key(t.c_cc[VQUIT]), key(t.c_cc[VSUSP])};
}

// Keys typed ahead and not yet taken. Beyond this the input is left in the
// kernel (and the terminal's paste waits) until the program catches up, so
// that a huge paste costs no more memory than this.
constexpr std::size_t kTypeAheadLimit = 4096;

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
    // A quit key typed behind other keys is seen here, at the next break
    // point, and not only once the keys before it have been taken.
    bool breakRequested() const override {
      impl_.pump();
      return signals::breakRequest().load();
    }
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
    // Input that is no terminal has no signal keys: every byte is a key.
    if (inIsTty) decoder = KeyDecoder(signalKeysOf(saved));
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
    actOnTerminate();
  }

  void repaint() {
    if (!presented || finished) return;
    frame.clear();
    renderer.render(lastGrid, lastCursor, frame);
    writeAll(frame);
    actOnTerminate();
  }

  // One write per frame; the loop only covers partial writes and signals.
  void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(outFd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        // A terminal that reads nothing (frozen, or a stalled link) must
        // not keep SIGTERM from ending the program: the frame is dropped,
        // and the restore that follows fits into the emptied queue.
        if (signals::terminatePending()) {
          if (isatty(outFd) == 1) tcflush(outFd, TCOFLUSH);
          return;
        }
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{outFd, POLLOUT, 0};  // someone else made the output non-blocking
        poll(&p, 1, -1);
      } else {
        return;  // the output is gone; keys may still come
      }
    }
  }

  // What the signal handlers recorded, carried out here and never in them.
  // SIGTERM, SIGHUP and the like: the terminal as it was found, then the
  // end the signal calls for.
  void actOnTerminate() {
    if (const int sig = signals::takeTerminate()) {
      leave();
      signals::dieBy(sig);
    }
  }

  void actOnSignals() {
    actOnTerminate();
    if (signals::takeSuspend() || std::exchange(suspendKey, false)) suspend();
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

  // Ctrl+Z, or SIGTSTP from outside: the terminal as it was found, the
  // process group stopped; once continued, our modes again and everything
  // repainted, since the shell and other programs drew over the screen.
  void suspend() {
    if (!signals::maySuspend()) return;
    leave();
    signals::stopProcess();
    signals::takeContinue();
    signals::takeSuspend();
    updateSize();
    enter();
    repaint();
  }

  // Reads every byte the input holds right now into the decoder, without
  // waiting, up to the type-ahead limit. Returns whether the input was found
  // empty, so that an open Esc may time out: while bytes are still waiting
  // the delay has passed only because the program was busy.
  bool pump() {
    while (!ended && decoder.queued() < kTypeAheadLimit) {
      pollfd p{inFd, POLLIN, 0};
      const int n = poll(&p, 1, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        endOfInput();
        break;
      }
      if (n == 0) return true;
      if ((p.revents & POLLNVAL) != 0) {
        endOfInput();
        break;
      }
      readInput();
    }
    return ended;
  }

  // One read; the caller knows it will not block.
  void readInput() {
    unsigned char buf[4096];
    const ssize_t n = read(inFd, buf, sizeof buf);
    const auto now = Clock::now();
    if (n > 0) {
      const std::size_t before = decoder.queued();
      for (ssize_t i = 0; i < n; ++i) {
        decoder.feed(buf[i], now);
        if (!decoder.takeBreak()) continue;
        // Keys that came in the same read as the quit key were typed before
        // it; a program that keeps up would have taken them already. So the
        // break request waits until they (and any key queued before them)
        // have been taken: "12" and the quit key arriving together leave
        // "12" typed on the screen. A quit key that arrives on its own is
        // recorded at once, whatever is still queued.
        if (decoder.queued() == before) {
          signals::breakRequest() = true;
        } else if (keysBeforeBreak == 0) {
          keysBeforeBreak = decoder.queued();
        }
      }
      if (decoder.takeSuspend()) suspendKey = true;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      endOfInput();  // the input is closed, or the terminal is gone (EIO)
    }
  }

  void endOfInput() {
    decoder.finish();
    ended = true;
  }

  std::optional<Key> nextKey(Wait wait) {
    for (;;) {
      actOnSignals();
      if (auto key = takeKey()) return key;
      if (ended) return std::nullopt;
      if (wait == Wait::ForKeyOrBreak && signals::breakRequest()) return std::nullopt;
      if (pump()) decoder.expire(Clock::now());
      if (decoder.hasKey() || ended || suspendKey) continue;
      if (wait == Wait::ForKeyOrBreak && signals::breakRequest()) continue;
      if (wait == Wait::None) {
        actOnSignals();
        return takeKey();
      }

      // Block in the kernel until a byte or a signal comes, or the one
      // deadline of an unfinished Esc sequence passes; no timeout otherwise.
      int timeout = -1;
      if (const auto deadline = decoder.deadline()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
      }
      pollfd fds[2] = {{inFd, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
      const int n = poll(fds, signals::wakeFd() >= 0 ? 2 : 1, timeout);
      if (n < 0 && errno != EINTR) endOfInput();
      if (n > 0 && fds[1].revents != 0) signals::drainWake();
    }
  }

  std::optional<Key> takeKey() {
    auto key = decoder.take();
    if (key && keysBeforeBreak > 0 && --keysBeforeBreak == 0) signals::breakRequest() = true;
    return key;
  }

  void discardTypeAhead() {
    decoder.clear();
    if (keysBeforeBreak > 0) signals::breakRequest() = true;  // nothing is left to wait for
    keysBeforeBreak = 0;
    if (inIsTty) tcflush(inFd, TCIFLUSH);
  }

  int inFd;
  int outFd;
  bool inIsTty;
  termios saved{};
  std::vector<Undo> undo;
  Renderer renderer;
  KeyDecoder decoder;
  bool suspendKey = false;  // the suspend key was typed
  std::size_t keysBeforeBreak = 0;  // queued keys to be taken before a quit key counts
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
