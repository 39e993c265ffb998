// The terminal handed back when the process ends badly: a program holding
// the real terminal on a pseudo-terminal, ended by a signal from outside
// while its output is stalled, by a signal nobody expects, or by a stack
// overflow. Each time the modes must be exactly as found and the restoring
// bytes (colours reset, cursor shown, auto-wrap on) must follow the last
// frame.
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

TEST(FailedOutput, AFrameThatFailedIsFollowedByAFullRepaint) {
  BrokenOutput broken;
  int good[2];
  int noInput[2];
  ASSERT_EQ(pipe(good), 0);
  ASSERT_EQ(pipe(noInput), 0);
  fcntl(good[0], F_SETFL, O_NONBLOCK);
  const int out = dup(broken.fd);  // the program's output: failing, then mended
  {
    Terminal term(TerminalOptions{noInput[0], out, vt::ColourMode::Ansi16});
    const Grid first = screenWithText();
    term.display().present(first, Cursor{1, 1, false});  // lost
    ASSERT_EQ(dup2(good[1], out), out);
    Grid second = first;
    second[24][79] = Cell{'Z', 0x07};
    term.display().present(second, Cursor{1, 1, false});

    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = read(good[0], buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
    // A terminal that never saw the lost frame shows the second one whole.
    test::VtScreen vt(kCols, kRows);
    vt.feed(bytes);
    EXPECT_EQ(test::compareWithGrid(vt, second, vt::ColourMode::Ansi16), "");
  }
  for (int fd : {out, good[0], good[1], noInput[0], noInput[1]}) close(fd);
}

TEST(FailedOutput, AnOutputThatKeepsFailingEndsTheRunWithOneLine) {
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  const std::string found = modesOf(pty.tty);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    BrokenOutput broken;
    Terminal term(TerminalOptions{pty.tty, broken.fd, vt::ColourMode::Ansi16});
    Grid grid = screenWithText();
    for (int frame = 0; frame < 20; ++frame) {
      grid[0][0] = Cell{static_cast<std::uint8_t>('A' + frame), 0x07};
      term.display().present(grid, Cursor{1, 1, false});
    }
    _exit(0);  // a run that went on blind
  }
  close(err[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_TRUE(message.starts_with("kaptorina: ")) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
  EXPECT_EQ(modesOf(pty.tty), found) << "terminal modes as found";
}

}  // namespace
}  // namespace kap::term
