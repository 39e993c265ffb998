// A pseudo-terminal pair for tests of the real terminal: the program's side
// (tty) and the user's side (user), which types keys and reads the output.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace kap::test {

struct Pty {
  int user = -1;
  int tty = -1;
  Pty() {
    user = posix_openpt(O_RDWR | O_NOCTTY);
    if (user < 0 || grantpt(user) != 0 || unlockpt(user) != 0) return;
    tty = open(ptsname(user), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (tty >= 0) close(tty);
    if (user >= 0) close(user);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Types the bytes and waits until the program's side can read them all:
  // a pseudo-terminal hands them over asynchronously.
  void type(std::string_view bytes) const {
    ASSERT_EQ(write(user, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (int tries = 0; tries < 1000; ++tries) {
      int n = 0;
      if (ioctl(tty, FIONREAD, &n) == 0 && n >= static_cast<int>(bytes.size())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the typed bytes did not arrive";
  }

  // What the program side has written, one read's worth (empty once
  // nothing has come for a while).
  std::string readSome() const {
    char buf[4096];
    pollfd p{user, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) return {};
    const ssize_t n = read(user, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
};

// The terminal modes of fd, as bytes to compare.
inline std::string modesOf(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

}  // namespace kap::test
