// What entering writes and what leaving undoes, on a pseudo-terminal: the
// ordinary way back and the emergency one (std::terminate, a fatal signal)
// must each undo exactly the modes that entering set, and no others, and
// put the terminal modes back as found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <map>
#include <regex>
#include <string>

#include "terminal/terminal.hpp"
#include "tests/terminal/pty.hpp"

namespace kap::term {
namespace {

using test::modesOf;
using test::Pty;

constexpr std::string_view kMark = "<entered>";

// The DEC private modes a stretch of output sets (h) or resets (l).
std::map<int, char> privateModes(const std::string& bytes) {
  std::map<int, char> modes;
  static const std::regex mode("\x1b\\[\\?([0-9]+)([hl])");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), mode); it != std::sregex_iterator(); ++it) {
    modes[std::stoi((*it)[1])] = (*it)[2].str()[0];
  }
  return modes;
}

std::string without(const std::string& s, const std::regex& re) { return std::regex_replace(s, re, ""); }

enum class Way { Restore, Terminate, FatalSignal };

struct ModesCase {
  const char* name;
  Way way;
};

class LeavingUndoesEntering : public ::testing::TestWithParam<ModesCase> {};

TEST_P(LeavingUndoesEntering, ExactlyTheModesSet) {
  const ModesCase& c = GetParam();
  Pty pty;
  ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
  const std::string found = modesOf(pty.tty);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Terminal term(TerminalOptions{pty.tty, pty.tty, vt::ColourMode::Ansi16});
    [[maybe_unused]] const ssize_t n = write(pty.tty, kMark.data(), kMark.size());
    if (c.way == Way::Restore) {
      term.restore();
      _exit(0);
    }
    if (c.way == Way::Terminate) std::terminate();
    raise(SIGBUS);
    _exit(3);
  }

  std::string out;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    out += pty.readSome();
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the program did not end";
  }
  for (std::string more = pty.readSome(); !more.empty(); more = pty.readSome()) out += more;

  const std::size_t mark = out.find(kMark);
  ASSERT_NE(mark, std::string::npos) << "no output";
  const std::string entering = out.substr(0, mark);
  const std::string leaving = out.substr(mark + kMark.size());

  const std::map<int, char> set = privateModes(entering);
  EXPECT_FALSE(set.empty()) << "entering sets modes";
  std::map<int, char> undone;
  for (const auto& [mode, value] : set) undone[mode] = value == 'h' ? 'l' : 'h';
  EXPECT_EQ(privateModes(leaving), undone) << "each mode set is undone, no other is touched";
  EXPECT_NE(leaving.find("\x1b[0m"), std::string::npos) << "colours reset";
  if (c.way != Way::Restore) {
    // The emergency path writes a constant: the modes and the reset, no more.
    static const std::regex known("\x1b\\[\\?[0-9]+[hl]|\x1b\\[0m");
    EXPECT_EQ(without(leaving, known), "") << "nothing but the restore";
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(modesOf(pty.tty), found) << "terminal modes as found";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingUndoesEntering,
                         ::testing::Values(ModesCase{"Restore", Way::Restore}, ModesCase{"Terminate", Way::Terminate},
                                           ModesCase{"FatalSignal", Way::FatalSignal}),
                         [](const ::testing::TestParamInfo<ModesCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kap::term
