// The keyboard of the real terminal, on a pseudo-terminal: what reaches the
// console from the bytes a user types, and when.
#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/terminal/pty.hpp"
#include "vt/key_decoder.hpp"

namespace kap::term {
namespace {

using test::modesOf;
using test::Pty;

struct Sink {
  int fd = open("/dev/null", O_WRONLY);
  ~Sink() { close(fd); }
};

Key plain(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }

class TerminalInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.tty, 0) << "no pseudo-terminal";
    ASSERT_EQ(tcgetattr(pty.tty, &found), 0);
  }
  Pty pty;
  Sink out;
  termios found{};
};

TEST_F(TerminalInput, QuitKeyBehindOtherKeysIsSeenAtTheNextBreakPoint) {
  Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
  Keyboard& kb = term.keyboard();
  pty.type("a");
  EXPECT_EQ(kb.nextKey(Wait::ForKey), plain('a'));
  // Typed while the program is busy with that key: the next break point
  // sees the quit key, while the key before it is still queued.
  pty.type(
      "b\x1c"
      "c");
  EXPECT_EQ(kb.nextKey(Wait::None), plain('b'));
  EXPECT_TRUE(kb.breakRequested());
  kb.clearBreak();
  // Typed later, while "c" still waits: seen at a break point all the same,
  // without a key wait in between.
  pty.type("\x1c");
  EXPECT_FALSE(kb.breakRequested()) << "a plain query reads no input";
  EXPECT_TRUE(kb.pollBreak());
  kb.clearBreak();
  EXPECT_EQ(kb.nextKey(Wait::None), plain('c')) << "the keys around it keep their order";
  EXPECT_FALSE(kb.breakRequested());
  // Ctrl+C is a key; the quit key is no key.
  pty.type("\x03");
  EXPECT_EQ(kb.nextKey(Wait::ForKey), plain('\x03'));
}

TEST_F(TerminalInput, KeysThatArriveTogetherWithTheQuitKeyAreTakenBeforeIt) {
  Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
  Keyboard& kb = term.keyboard();
  // "12" and the quit key in one burst, as a fast typist or a slow link
  // delivers them while a number is typed: the digits come first.
  pty.type(
      "12\x1c"
      "3");
  EXPECT_EQ(kb.nextKey(Wait::ForKeyOrBreak), plain('1'));
  EXPECT_FALSE(kb.breakRequested());
  EXPECT_EQ(kb.nextKey(Wait::ForKeyOrBreak), plain('2'));
  EXPECT_TRUE(kb.breakRequested());
  kb.clearBreak();
  EXPECT_EQ(kb.nextKey(Wait::None), plain('3')) << "the key after it stays queued";
  // Dropping the type-ahead leaves nothing for a waiting break to wait for.
  pty.type("45\x1c");
  EXPECT_EQ(kb.nextKey(Wait::None), plain('4'));
  EXPECT_FALSE(kb.breakRequested());
  kb.discardTypeAhead();
  EXPECT_TRUE(kb.breakRequested());
}

TEST_F(TerminalInput, ForKeyOrBreakReturnsOnTheQuitKeyAndForKeyDoesNot) {
  Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
  Keyboard& kb = term.keyboard();
  pty.type("\x1c");
  EXPECT_EQ(kb.nextKey(Wait::ForKeyOrBreak), std::nullopt);
  EXPECT_TRUE(kb.breakRequested());
  pty.type("z");
  EXPECT_EQ(kb.nextKey(Wait::ForKey), plain('z')) << "a pause goes on until a key";
}

// While the window is too small no key is taken: the quit key must not wait
// behind keys typed before it, nor be left unread behind a full type-ahead.
TEST_F(TerminalInput, BehindTheNoticeTheQuitKeyEndsTheRunWhateverWasTypedBeforeIt) {
  const winsize small{20, 70, 0, 0};
  ASSERT_EQ(ioctl(pty.tty, TIOCSWINSZ, &small), 0);
  {
    Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
    Keyboard& kb = term.keyboard();
    pty.type("12\x1c");  // one burst
    EXPECT_EQ(kb.nextKey(Wait::None), std::nullopt);
    EXPECT_TRUE(kb.inputEnded());
  }
  {
    Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
    Keyboard& kb = term.keyboard();
    // More than the type-ahead holds, in bursts the terminal's buffer takes.
    const std::string burst(3000, 'x');
    for (int i = 0; i < 3; ++i) {
      pty.type(burst);
      EXPECT_EQ(kb.nextKey(Wait::None), std::nullopt);
      EXPECT_FALSE(kb.inputEnded());
    }
    pty.type("\x1c");
    EXPECT_EQ(kb.nextKey(Wait::None), std::nullopt);
    EXPECT_TRUE(kb.inputEnded()) << "the quit key after a full type-ahead";
  }
}

TEST_F(TerminalInput, EscSplitByABusyProgramIsStillOneKey) {
  Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
  Keyboard& kb = term.keyboard();
  pty.type("\x1b");
  EXPECT_EQ(kb.nextKey(Wait::None), std::nullopt);  // the Esc is read, its sequence open
  // The rest arrived within the delay, but the program only looks again
  // after it: bytes already waiting belong to the sequence.
  pty.type("[A");
  std::this_thread::sleep_for(vt::KeyDecoder::kEscDelay + std::chrono::milliseconds(20));
  EXPECT_EQ(kb.nextKey(Wait::None), (Key{0, 72}));
  // A lone Esc with nothing behind it is delivered by the blocking wait.
  pty.type("\x1b");
  EXPECT_EQ(kb.nextKey(Wait::ForKey), (Key{27, 1}));
}

TEST_F(TerminalInput, TerminalModesAreRawWhileRunningAndRestoredExactly) {
  const std::string before = modesOf(pty.tty);
  {
    Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.tty, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    term.restore();
    EXPECT_EQ(modesOf(pty.tty), before);
  }
  EXPECT_EQ(modesOf(pty.tty), before);
}

TEST_F(TerminalInput, HangUpEndsTheInput) {
  Terminal term(TerminalOptions{pty.tty, out.fd, vt::ColourMode::Ansi16});
  Keyboard& kb = term.keyboard();
  pty.type("q");
  EXPECT_EQ(kb.nextKey(Wait::ForKey), plain('q'));
  EXPECT_FALSE(kb.inputEnded());
  close(pty.user);  // the terminal is gone: reads fail with EIO
  pty.user = -1;
  EXPECT_EQ(kb.nextKey(Wait::ForKey), std::nullopt);
  EXPECT_TRUE(kb.inputEnded());
}

TEST(TerminalPipeInput, InputThatIsNoTerminalIsReadAsItIsToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Sink out;
  {
    Terminal term(TerminalOptions{fds[0], out.fd, vt::ColourMode::Ansi16});
    Keyboard& kb = term.keyboard();
    const std::string_view bytes = "1\x1c\r\x1b[B";
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    EXPECT_EQ(kb.nextKey(Wait::ForKey), plain('1'));
    EXPECT_EQ(kb.nextKey(Wait::ForKey), (Key{28, 0})) << "no terminal, no quit key";
    EXPECT_FALSE(kb.breakRequested());
    EXPECT_EQ(kb.nextKey(Wait::ForKey), (Key{13, 28}));
    EXPECT_EQ(kb.nextKey(Wait::ForKey), (Key{0, 80}));
    EXPECT_EQ(kb.nextKey(Wait::ForKey), std::nullopt);
    EXPECT_TRUE(kb.inputEnded());
  }
  close(fds[0]);
}

// Far more keys than the type-ahead holds: none is lost, none reordered.
TEST(TerminalPipeInput, AFloodOfKeysArrivesWholeAndInOrder) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Sink out;
  std::string typed;
  for (int i = 0; i < 40000; ++i) typed += static_cast<char>('a' + i % 26);
  {
    Terminal term(TerminalOptions{fds[0], out.fd, vt::ColourMode::Ansi16});
    Keyboard& kb = term.keyboard();
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(fds[1]);
    std::string got;
    while (auto k = kb.nextKey(Wait::ForKey)) got += static_cast<char>(k->code);
    EXPECT_EQ(got.size(), typed.size());
    EXPECT_TRUE(got == typed) << "keys lost or out of order";
  }
  close(fds[0]);
}

// Read at every break point too, so that the type-ahead stays full: what
// does not fit waits in the kernel, also where the bytes of a sequence
// broken off by the next byte give more keys than there are bytes.
TEST(TerminalPipeInput, AFullTypeAheadLeavesTheRestInTheKernelAndLosesNoKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Sink out;
  // a, b, Up, c, then Alt+] and Esc broken off by Ctrl+A, and Ctrl+A.
  const std::string unit = "ab\x1b[Ac\x1b]\x1b\x01";
  const std::vector<Key> unitKeys = {plain('a'), plain('b'), Key{0, 72}, plain('c'), Key{0, 27}, Key{27, 1}, Key{1, 0}};
  std::string typed;
  std::vector<Key> expected;
  for (int i = 0; i < 3000; ++i) {
    typed += unit;
    expected.insert(expected.end(), unitKeys.begin(), unitKeys.end());
  }
  {
    Terminal term(TerminalOptions{fds[0], out.fd, vt::ColourMode::Ansi16});
    Keyboard& kb = term.keyboard();
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(fds[1]);
    std::vector<Key> got;
    for (;;) {
      kb.pollBreak();
      const auto k = kb.nextKey(Wait::ForKey);
      if (!k) break;
      got.push_back(*k);
    }
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "keys lost or out of order";
  }
  close(fds[0]);
}

}  // namespace
}  // namespace kap::term
