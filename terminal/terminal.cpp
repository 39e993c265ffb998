#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "terminal/failure.hpp"
#include "terminal/input.hpp"
#include "terminal/output.hpp"
#include "terminal/raw_mode.hpp"
#include "terminal/signals.hpp"
#include "vt/modes.hpp"

namespace kap::term {
namespace {

// The input's terminal modes as found, when the input is a terminal.
std::optional<termios> modesFound(int fd) {
  termios t{};
  if (isatty(fd) != 1 || tcgetattr(fd, &t) != 0) return std::nullopt;
  return t;
}

// Descriptors 0, 1 and 2 that the process was started without each get
// /dev/null, so that no file the program opens (the signals' pipe) is ever
// taken for standard input or output. Returns them as bits (1 << fd).
unsigned reserveStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, since the lower ones are open.
    const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got > fd) {
      dup2(got, fd);
      close(got);
    }
    closed |= 1u << fd;
  }
  return closed;
}

}  // namespace

struct Terminal::Impl {
  class TtyDisplay final : public Display {
   public:
    explicit TtyDisplay(Impl& impl) : impl_(impl) {}
    void present(const Grid& grid, const Cursor& cursor) override {
      impl_.actOnTerminate();
      impl_.output.present(grid, cursor);
      impl_.actOnTerminate();
    }
    void beep() override { impl_.output.bell(); }

   private:
    Impl& impl_;
  };

  class TtyKeyboard final : public Keyboard {
   public:
    explicit TtyKeyboard(Impl& impl) : impl_(impl) {}
    std::optional<Key> nextKey(Wait wait) override { return impl_.input.nextKey(wait); }
    bool inputEnded() const override { return impl_.input.finished(); }
    bool breakRequested() const override { return signals::breakRequest().load(); }
    // A quit key typed behind other keys is seen here, at the next break
    // point, and not only once the keys before it have been taken.
    bool pollBreak() override {
      impl_.input.pump();
      return breakRequested();
    }
    void clearBreak() override { signals::breakRequest() = false; }
    void discardTypeAhead() override { impl_.input.discardTypeAhead(); }

   private:
    Impl& impl_;
  };

  explicit Impl(const TerminalOptions& o)
      : inFd(o.inFd),
        outFd(o.outFd),
        found(modesFound(o.inFd)),
        output(o.outFd, o.inFd, o.colours.value_or(vt::colourModeFromEnvironment()),
               [this](int error) { outputFailed(error); }),
        // Input that is no terminal has no signal keys: every byte is a key.
        input(
            o.inFd, found.has_value(), found ? vt::KeyDecoder(signalKeysOf(*found)) : vt::KeyDecoder(),
            [this] { actOnSignals(); },
            // While the notice shows, keys would act on a screen nobody sees.
            [this] { return !output.fits(); }),
        display(*this),
        keyboard(*this) {
    if (o.refuseWrongStart) refuseWrongStart();
    input.onFailure([this](int error) { failed(Failure::Input, error); });
    input.wakeUpAt([this] { return output.retryDue(); });
    // A closed standard input reads as /dev/null: the end of the input. A
    // closed standard output would leave the program running blind.
    const unsigned closed = reserveStandardDescriptors();
    if (outFd >= 0 && outFd <= 2 && (closed & (1u << outFd)) != 0) outputFailed(EBADF);
    signals::install();
    signals::setEmergencyRestore(inFd, found ? &*found : nullptr, outFd);
    signals::breakRequest() = false;
    output.updateSize();
    enter();
  }

  ~Impl() {
    leave();
    signals::uninstall();
  }

  // A start the program cannot serve ends before anything is touched.
  void refuseWrongStart() const {
    const bool outputOpen = fcntl(outFd, F_GETFD) != -1;
    if (const auto why = wrongStart(found.has_value(), outputOpen, isatty(outFd) == 1, std::getenv("TERM"))) {
      endWrongStart(*why);
    }
  }

  // Our modes: raw input, and every mode change of the output set. Entering
  // and resuming after a stop that was not ours both come here. A terminal
  // that refuses raw mode ends the run: in its own modes the keys would
  // echo into the screen and act only at Enter.
  void applyModes() {
    if (found) {
      if (setModes(inFd, rawModes(*found))) {
        rawModeSet = true;
      } else if (const int error = errno; !signals::terminatePending() && !hungUp(inFd)) {
        failed(Failure::SettingModes, error);
      }
    }
    if (signals::terminatePending() && !ownsTerminal()) return;  // ended from the background
    output.enter();
  }

  void enter() {
    applyModes();
    signals::modesActive() = true;
    actOnTerminate();  // the ending signal that came while setting the modes stopped us
  }

  // Back to the modes found: the last screen stays, the colours are reset,
  // every mode change is undone in reverse, the cursor stands visible at the
  // console's cursor; the terminal modes last, once those bytes are out.
  // Before the process ends by a signal or a failure nothing may block (the
  // terminal may read nothing): the bytes are a best effort and the modes
  // are set at once. A terminal that refuses its modes back, at the end or
  // at a suspend, ends the run with the line that says so: the user's shell
  // gets a terminal in raw mode.
  enum class Leaving { Normally, ToEnd };
  void leave(Leaving how = Leaving::Normally) {
    if (!signals::modesActive().exchange(false)) return;
    std::string out;
    output.leave(out);
    out += vt::kLeaveSequence.view();
    if (how == Leaving::ToEnd) {
      output.writeLast(out);
      if (rawModeSet) setModesNow(inFd, *found);
    } else {
      output.write(out);
      if (rawModeSet && !setModes(inFd, *found)) {
        const int error = errno;
        rawModeSet = false;
        if (!signals::terminatePending() && !hungUp(inFd)) endRun(Failure::RestoringModes, error);
      }
    }
    rawModeSet = false;
  }

  // What the signal handlers recorded, carried out here and never in them.
  // SIGTERM, SIGHUP and the like: the terminal as it was found, then the
  // end the signal calls for. A job in the background (stopped, or
  // continued there by `kill %1`, which sends SIGCONT with the signal) ends
  // without touching the terminal: writing to it or setting its modes would
  // only stop it again.
  void actOnTerminate() {
    if (const int sig = signals::takeTerminate()) {
      if (ownsTerminal()) leave(Leaving::ToEnd);
      signals::dieBy(sig);
    }
  }

  // An output that cannot be written, keys that cannot be read, a terminal
  // that refuses raw mode: the run ends with the terminal modes as found
  // (as far as it takes them), one line on standard error, and a status
  // that says it failed.
  [[noreturn]] void failed(Failure what, int error) {
    leave(Leaving::ToEnd);
    endRun(what, error);
  }
  [[noreturn]] void outputFailed(int error) { failed(Failure::Output, error); }

  bool ownsTerminal() const { return signals::inForeground(found ? inFd : outFd); }

  void actOnSignals() {
    actOnTerminate();
    output.retryIfDue(std::chrono::steady_clock::now());
    if (signals::takeSuspend() || input.takeSuspendKey()) suspend();
    if (signals::takeContinue() && signals::modesActive()) {
      // Continued after a stop that was not ours: the shell may have reset the modes.
      applyModes();
      output.repaint();
    }
    if (signals::takeResize()) {
      output.updateSize();
      output.repaint();
    }
  }

  // Ctrl+Z, or SIGTSTP from outside: the terminal as it was found, the
  // process group stopped; once continued, our modes again and everything
  // repainted, since the shell and other programs drew over the screen.
  void suspend() {
    if (!signals::maySuspend()) return;
    leave();
    // Continued in the background (`bg`, or `kill %1`): the terminal is not
    // ours, so stopped again until `fg`, or ended by the signal that came.
    do {
      signals::stopProcess();
      actOnTerminate();
    } while (!ownsTerminal());
    signals::takeContinue();
    signals::takeSuspend();
    output.updateSize();
    enter();
    output.repaint();
  }

  int inFd;
  int outFd;
  std::optional<termios> found;  // the input's modes as found
  bool rawModeSet = false;       // raw mode is on and must be undone
  TtyOutput output;
  TtyInput input;
  TtyDisplay display;
  TtyKeyboard keyboard;
};

namespace {
TerminalOptions programStart() {
  TerminalOptions o;
  o.refuseWrongStart = true;
  return o;
}
}  // namespace

Terminal::Terminal() : Terminal(programStart()) {}

Terminal::Terminal(const TerminalOptions& options) : impl_(std::make_unique<Impl>(options)) {}

Terminal::~Terminal() = default;

Display& Terminal::display() { return impl_->display; }
Keyboard& Terminal::keyboard() { return impl_->keyboard; }

void Terminal::restore() {
  impl_->leave();
  impl_->output.stopFrames();
}

}  // namespace kap::term
