// The terminal handed back when the process ends badly: a program holding
// the real terminal on a pseudo-terminal, ended by a signal from outside
// while its output is stalled, by a signal nobody expects, or by a stack
// overflow. Each time the modes must be exactly as found and the restoring
// bytes (colours reset, cursor shown, auto-wrap on) must follow the last
// frame. Then the failures that end a run with one line and status 1: an
// output that fails (at once, or again and again), keys that cannot be
// read, a terminal that refuses its modes back; and the starts refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "terminal/failure.hpp"
#include "terminal/terminal.hpp"
#include "tests/support/vt_screen.hpp"
#include "tests/terminal/pty.hpp"

namespace kap::term {
namespace {

using test::modesOf;
using test::Pty;

// Frames that differ everywhere, so that every one writes a full screen.
[[noreturn]] void drawForever(Terminal& term) {
  Grid grid{};
  for (std::uint8_t round = 0;; ++round) {
    for (auto& row : grid)
      for (auto& cell : row)
        cell = Cell{static_cast<std::uint8_t>('A' + round % 26), static_cast<std::uint8_t>(1 + round % 15)};
    term.display().present(grid, Cursor{1, 1, false});
  }
}

// Deeper and deeper, until the stack is gone (the limit is never reached).
volatile int g_limit = 1 << 30;
int recurse(int n) {
  volatile char frame[512];
  frame[0] = static_cast<char>(n);
  if (n >= g_limit) return 0;
  return recurse(n + 1) + frame[0];
}

enum class Ending {
  StalledOutputThenTerm,  // nobody reads until the signal is sent
  FrozenTerminal,         // nobody reads until the program has ended
  FrozenNonBlocking,      // the same, with O_NONBLOCK set on the terminal by another program
  UnexpectedSignal,
  BlockedByTheLauncher,
  StackOverflow
};

bool frozen(Ending e) { return e == Ending::FrozenTerminal || e == Ending::FrozenNonBlocking; }

struct FaultCase {
  const char* name;
  Ending ending;
  int signal;  // that ends the process
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class TerminalFaults : public ::testing::TestWithParam<FaultCase> {};

// Whether this system delivers the signal at all: an emulator such as
// qemu-user keeps the highest real-time signals for itself.
bool deliverable(int sig) {
  const pid_t p = fork();
  if (p == 0) {
    signal(sig, SIG_DFL);
    for (;;) pause();
  }
  if (p < 0) return true;
  kill(p, sig);
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(p, &status, WNOHANG) == p) return WIFSIGNALED(status) && WTERMSIG(status) == sig;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(p, SIGKILL);
  waitpid(p, nullptr, 0);
  return false;
}

TEST_P(TerminalFaults, LeaveTheTerminalAsFound) {
  const FaultCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (c.ending == Ending::StackOverflow) GTEST_SKIP() << "AddressSanitizer owns stack overflows";
#endif
  if (c.ending != Ending::StackOverflow && !deliverable(c.signal))
    GTEST_SKIP() << c.name << " is not delivered on this system";
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  const std::string found = modesOf(pty.tty);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (c.ending == Ending::BlockedByTheLauncher) {
      // Started with the signal blocked, as a launcher may leave it.
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, c.signal);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    if (c.ending == Ending::FrozenNonBlocking) fcntl(pty.tty, F_SETFL, fcntl(pty.tty, F_GETFL) | O_NONBLOCK);
    Terminal term(TerminalOptions{pty.tty, pty.tty, vt::ColourMode::Ansi16});
    if (c.ending == Ending::StackOverflow) {
      Grid grid{};
      term.display().present(grid, Cursor{1, 1, false});
      recurse(0);
    }
    drawForever(term);
  }

  if (c.ending == Ending::StalledOutputThenTerm || frozen(c.ending)) {
    // Nobody reads the terminal: the program blocks in its write.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, c.signal);
  } else if (c.ending == Ending::UnexpectedSignal || c.ending == Ending::BlockedByTheLauncher) {
    std::string seen;
    while (seen.size() < 10000) seen += pty.readSome();  // it is drawing
    kill(child, c.signal);
  }

  // It ends, and the restoring bytes can be read behind its last frame. A
  // frozen terminal reads nothing until then: the end must come by itself,
  // within a second.
  std::string out;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(frozen(c.ending) ? 1 : 10);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (frozen(c.ending)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      out += pty.readSome();
    }
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << c.name << ": the program did not end";
  }
  for (std::string more = pty.readSome(); !more.empty(); more = pty.readSome()) out += more;
  ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": status " << status;
  EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
  EXPECT_EQ(modesOf(pty.tty), found) << c.name << ": terminal modes";
  const std::size_t tail = out.size() > 64 ? out.size() - 64 : 0;
  EXPECT_NE(out.find("\x1b[?7h", tail), std::string::npos) << c.name << ": auto-wrap on at the end";
  EXPECT_NE(out.find("\x1b[?25h", tail), std::string::npos) << c.name << ": cursor shown at the end";
  EXPECT_NE(out.find("\x1b[0m", tail), std::string::npos) << c.name << ": colours reset at the end";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalFaults,
    ::testing::Values(FaultCase{"SIGTERM while the output is stalled", Ending::StalledOutputThenTerm, SIGTERM},
                      FaultCase{"SIGTERM, the terminal frozen", Ending::FrozenTerminal, SIGTERM},
                      FaultCase{"SIGHUP, the terminal frozen", Ending::FrozenTerminal, SIGHUP},
                      FaultCase{"SIGTERM, frozen and non-blocking", Ending::FrozenNonBlocking, SIGTERM},
                      FaultCase{"SIGHUP while the output is stalled", Ending::StalledOutputThenTerm, SIGHUP},
                      FaultCase{"SIGUSR1", Ending::UnexpectedSignal, SIGUSR1},
                      FaultCase{"SIGALRM", Ending::UnexpectedSignal, SIGALRM},
                      FaultCase{"SIGRTMIN", Ending::UnexpectedSignal, SIGRTMIN},
                      FaultCase{"SIGRTMAX", Ending::UnexpectedSignal, SIGRTMAX},
                      FaultCase{"SIGTERM blocked at start", Ending::BlockedByTheLauncher, SIGTERM},
                      FaultCase{"stack overflow", Ending::StackOverflow, SIGSEGV}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
      // "SIGTERM, the terminal frozen" as SIGTERMTheTerminalFrozen
      std::string name;
      bool wordStart = true;
      for (const char ch : std::string(param.param.name)) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(ch)) != 0;
        if (alnum) name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        wordStart = !alnum;
      }
      return name;
    });

// Writes to it fail (EPIPE): a pipe whose reading end is closed.
struct BrokenOutput {
  int fd = -1;
  BrokenOutput() {
    int fds[2];
    if (pipe(fds) != 0) return;
    close(fds[0]);
    fd = fds[1];
  }
  ~BrokenOutput() { close(fd); }
};

Grid screenWithText() {
  Grid grid{};
  for (auto& row : grid) row.fill(Cell{32, 0x07});
  const std::string_view text = "H O O F D M E N U";
  for (std::size_t i = 0; i < text.size(); ++i) grid[2][10 + i] = Cell{static_cast<std::uint8_t>(text[i]), 0x0E};
  return grid;
}

// Everything the read end of a pipe holds now.
std::string drain(int fd) {
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  return bytes;
}

// An output that took a frame, then fails for a while, then works again:
// the program's output descriptor is turned from one into the other.
struct FlakyOutput {
  BrokenOutput broken;
  int good[2] = {-1, -1};
  int out = -1;
  FlakyOutput() {
    if (pipe(good) != 0) return;
    fcntl(good[0], F_SETFL, O_NONBLOCK);
    out = dup(good[1]);
  }
  ~FlakyOutput() {
    for (int fd : {out, good[0], good[1]}) close(fd);
  }
  void fail() const { dup2(broken.fd, out); }
  void mend() const { dup2(good[1], out); }
};

TEST(FailedOutput, AFrameThatFailedIsFollowedByAFullRepaint) {
  FlakyOutput output;
  int noInput[2];
  ASSERT_EQ(pipe(noInput), 0);
  {
    Terminal term(TerminalOptions{noInput[0], output.out, vt::ColourMode::Ansi16});
    const Grid first = screenWithText();
    term.display().present(first, Cursor{1, 1, false});
    test::VtScreen vt(kCols, kRows);
    vt.feed(drain(output.good[0]));
    output.fail();
    Grid second = first;
    second[0][0] = Cell{'Y', 0x07};
    term.display().present(second, Cursor{1, 1, false});  // lost
    output.mend();
    Grid third = first;
    third[24][79] = Cell{'Z', 0x07};
    term.display().present(third, Cursor{1, 1, false});
    // What the terminal showed of the lost frame is unknown: whatever it
    // shows, the next frame paints all of it.
    vt.feed("\x1b[0m\x1b[H\x1b[2J");
    vt.feed(drain(output.good[0]));
    EXPECT_EQ(test::compareWithGrid(vt, third, vt::ColourMode::Ansi16), "");
  }
  for (int fd : {noInput[0], noInput[1]}) close(fd);
}

TEST(FailedOutput, AFailedFrameIsPaintedAgainSoonWithoutAKey) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  FlakyOutput output;
  Terminal term(TerminalOptions{pty.tty, output.out, vt::ColourMode::Ansi16});
  const Grid grid = screenWithText();
  term.display().present(grid, Cursor{1, 1, false});
  drain(output.good[0]);
  output.fail();
  Grid next = grid;
  next[5][5] = Cell{'Q', 0x0C};
  const auto failedAt = steady_clock::now();
  term.display().present(next, Cursor{1, 1, false});  // lost
  output.mend();
  // While the program waits for a key, the frame comes again by itself,
  // about 100 ms later; the key comes only after 600 ms, or once the frame
  // is there.
  std::string repaint;
  steady_clock::time_point repaintedAt{};
  std::thread user([&] {
    while (repaint.empty() && steady_clock::now() - failedAt < milliseconds(600)) {
      std::this_thread::sleep_for(milliseconds(2));
      repaint = drain(output.good[0]);
    }
    repaintedAt = steady_clock::now();
    [[maybe_unused]] const ssize_t n = write(pty.user, "k", 1);  // read at once by the waiting program
  });
  EXPECT_EQ(term.keyboard().nextKey(Wait::ForKey), (Key{'k', 0}));
  user.join();
  ASSERT_FALSE(repaint.empty()) << "no repaint before the key";
  EXPECT_GE(repaintedAt - failedAt, milliseconds(100)) << "not before the delay";
  test::VtScreen vt(kCols, kRows);
  vt.feed(repaint);
  EXPECT_EQ(test::compareWithGrid(vt, next, vt::ColourMode::Ansi16), "") << "the whole frame";
}

// The process of a test that ends the run: its status and what it wrote
// on standard error.
struct Ended {
  int status = 0;
  std::string message;
};

template <typename Run>
Ended runInChild(Run run) {
  int err[2];
  if (pipe(err) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    run();
    _exit(0);  // a run that went on
  }
  close(err[1]);
  Ended ended;
  waitpid(child, &ended.status, 0);
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) ended.message.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  return ended;
}

TEST(FailedOutput, RepaintsThatKeepFailingEndTheRunWithoutAKey) {
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  const std::string found = modesOf(pty.tty);
  const auto from = std::chrono::steady_clock::now();
  const Ended ended = runInChild([&] {
    FlakyOutput output;
    Terminal term(TerminalOptions{pty.tty, output.out, vt::ColourMode::Ansi16});
    Grid grid = screenWithText();
    term.display().present(grid, Cursor{1, 1, false});
    output.fail();
    grid[0][0] = Cell{'B', 0x07};
    term.display().present(grid, Cursor{1, 1, false});
    term.keyboard().nextKey(Wait::ForKey);  // no key comes
  });
  const auto took = std::chrono::steady_clock::now() - from;
  ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
  EXPECT_EQ(WEXITSTATUS(ended.status), 1);
  EXPECT_EQ(ended.message, "kaptorina: de uitvoer naar de terminal mislukt: Broken pipe\n");
  // The frame and two repaints, 100 ms apart.
  EXPECT_GE(took, std::chrono::milliseconds(180));
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(modesOf(pty.tty), found) << "terminal modes as found";
}

TEST(FailedOutput, AnOutputThatNeverTookAFrameEndsTheRunAtTheFirst) {
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  const std::string found = modesOf(pty.tty);
  const Ended ended = runInChild([&] {
    BrokenOutput broken;
    Terminal term(TerminalOptions{pty.tty, broken.fd, vt::ColourMode::Ansi16});
    const Grid grid = screenWithText();
    term.display().present(grid, Cursor{1, 1, false});
    _exit(2);  // went on after it
  });
  ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
  EXPECT_EQ(WEXITSTATUS(ended.status), 1) << "ended at the first frame";
  EXPECT_EQ(ended.message, "kaptorina: de uitvoer naar de terminal mislukt: Broken pipe\n");
  EXPECT_EQ(modesOf(pty.tty), found) << "terminal modes as found";
}

// The terminal's modes cannot be set once its descriptor is no terminal
// any more (ENOTTY): so a terminal that refuses them is made here.
void noLongerATerminal(int fd) {
  const int null = open("/dev/null", O_RDWR);
  dup2(null, fd);
  close(null);
}

TEST(RefusedModes, ATerminalThatRefusesItsModesBackEndsTheRunWithOneLine) {
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  const Ended ended = runInChild([&] {
    const int fd = dup(pty.tty);
    Terminal term(TerminalOptions{fd, fd, vt::ColourMode::Ansi16});
    term.display().present(screenWithText(), Cursor{1, 1, false});
    noLongerATerminal(fd);
    term.restore();
  });
  ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
  EXPECT_EQ(WEXITSTATUS(ended.status), 1) << "no success";
  EXPECT_EQ(ended.message, "kaptorina: het terugzetten van de terminal mislukt: Inappropriate ioctl for device\n");
}

struct BrokenInputCase {
  const char* name;
  const char* path;  // opened as the input
  int flags;
  const char* line;
};
void PrintTo(const BrokenInputCase& c, std::ostream* os) { *os << c.name; }

class BrokenInput : public ::testing::TestWithParam<BrokenInputCase> {};

// Keys that cannot be read are no end of the keys: the run ends as failed.
TEST_P(BrokenInput, EndsTheRunWithOneLine) {
  const BrokenInputCase& c = GetParam();
  const Ended ended = runInChild([&] {
    const int in = open(c.path, c.flags);
    const int out = open("/dev/null", O_WRONLY);
    Terminal term(TerminalOptions{in, out, vt::ColourMode::Ansi16});
    term.display().present(screenWithText(), Cursor{1, 1, false});
    term.keyboard().nextKey(Wait::ForKey);
    _exit(term.keyboard().inputEnded() ? 3 : 4);  // taken for an end of the keys, or a key
  });
  ASSERT_TRUE(WIFEXITED(ended.status)) << "status " << ended.status;
  EXPECT_EQ(WEXITSTATUS(ended.status), 1);
  EXPECT_EQ(ended.message, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BrokenInput,
    ::testing::Values(BrokenInputCase{"Directory", "/", O_RDONLY | O_DIRECTORY,
                                      "kaptorina: het lezen van de toetsen mislukt: Is a directory\n"},
                      BrokenInputCase{"OpenForWritingOnly", "/dev/null", O_WRONLY,
                                      "kaptorina: het lezen van de toetsen mislukt: Bad file descriptor\n"}),
    [](const ::testing::TestParamInfo<BrokenInputCase>& param) { return std::string(param.param.name); });

struct StartCase {
  const char* name;
  bool keysFromTerminal;
  bool outputOpen;
  bool outputTerminal;
  const char* term;
  bool refused;
};

TEST(WrongStart, OnlyAStartThatCannotBeServedIsRefused) {
  const StartCase cases[] = {
      {"both on a terminal", true, true, true, "xterm-256color", false},
      {"TERM unset", true, true, true, nullptr, false},
      {"keys from a pipe, screen on a terminal", false, true, true, "xterm", false},
      {"both redirected", false, true, false, "xterm", false},
      {"both redirected, TERM=dumb", false, true, false, "dumb", false},
      {"closed output: the first frame fails", true, false, false, "xterm", false},
      {"keys from a terminal, screen into a file", true, true, false, "xterm", true},
      {"TERM=dumb on a terminal", true, true, true, "dumb", true},
      {"TERM=dumb, keys from a pipe", false, true, true, "dumb", true},
  };
  for (const StartCase& c : cases) {
    const auto why = wrongStart(c.keysFromTerminal, c.outputOpen, c.outputTerminal, c.term);
    EXPECT_EQ(why.has_value(), c.refused) << c.name;
    if (why) {
      EXPECT_TRUE(why->starts_with("kaptorina: ")) << c.name;
      EXPECT_EQ(why->find('\n'), std::string_view::npos) << c.name << ": one line";
    }
  }
}

}  // namespace
}  // namespace kap::term
