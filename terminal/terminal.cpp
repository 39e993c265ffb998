#include "terminal/terminal.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "terminal/input.hpp"
#include "terminal/modes.hpp"
#include "terminal/output.hpp"
#include "terminal/raw_mode.hpp"
#include "terminal/signals.hpp"

namespace kap::term {
namespace {

// The input's terminal modes as found, when the input is a terminal.
std::optional<termios> modesFound(int fd) {
  termios t{};
  if (isatty(fd) != 1 || tcgetattr(fd, &t) != 0) return std::nullopt;
  return t;
}

}  // namespace

struct Terminal::Impl {
  class TtyDisplay final : public Display {
   public:
    explicit TtyDisplay(Impl& impl) : impl_(impl) {}
    void present(const Grid& grid, const Cursor& cursor) override {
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
    bool inputEnded() const override { return impl_.input.exhausted(); }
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
        output(o.outFd, o.inFd,
               o.colours.value_or(colourModeFor(std::getenv("COLORTERM"), std::getenv("NO_COLOR")))),
        // Input that is no terminal has no signal keys: every byte is a key.
        input(o.inFd, found.has_value(), found ? KeyDecoder(signalKeysOf(*found)) : KeyDecoder(),
              [this] { actOnSignals(); }),
        display(*this),
        keyboard(*this) {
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

  // Our modes: raw input, and every mode change of the output set. Entering
  // and resuming after a stop that was not ours both come here.
  void applyModes() {
    if (found) rawModeSet = setModes(inFd, rawModes(*found)) || rawModeSet;
    output.write(vt::kEnterSequence.view());
    output.invalidate();
  }

  void enter() {
    applyModes();
    signals::modesActive() = true;
  }

  // Back to the modes found: the last screen stays, the colours are reset,
  // every mode change is undone in reverse, the cursor stands visible at the
  // console's cursor; the terminal modes last, once those bytes are out.
  // Before the process ends by a signal nothing may block (the terminal may
  // read nothing): the bytes are a best effort and the modes are set at once.
  enum class Leaving { Normally, ToEnd };
  void leave(Leaving how = Leaving::Normally) {
    if (!signals::modesActive().exchange(false)) return;
    std::string out;
    output.leave(out);
    for (std::size_t i = vt::kModeChanges.size(); i-- > 0;) out += vt::kModeChanges[i].undo;
    if (how == Leaving::ToEnd) {
      output.writeLast(out);
      if (rawModeSet) setModesNow(inFd, *found);
    } else {
      output.write(out);
      if (rawModeSet) setModes(inFd, *found);
    }
    rawModeSet = false;
  }

  // What the signal handlers recorded, carried out here and never in them.
  // SIGTERM, SIGHUP and the like: the terminal as it was found, then the
  // end the signal calls for.
  void actOnTerminate() {
    if (const int sig = signals::takeTerminate()) {
      leave(Leaving::ToEnd);
      signals::dieBy(sig);
    }
  }

  void actOnSignals() {
    actOnTerminate();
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
    signals::stopProcess();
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

Terminal::Terminal() : Terminal(TerminalOptions{}) {}

Terminal::Terminal(const TerminalOptions& options) : impl_(std::make_unique<Impl>(options)) {}

Terminal::~Terminal() = default;

Display& Terminal::display() { return impl_->display; }
Keyboard& Terminal::keyboard() { return impl_->keyboard; }

void Terminal::restore() {
  impl_->leave();
  impl_->output.stopFrames();
}

}  // namespace kap::term
