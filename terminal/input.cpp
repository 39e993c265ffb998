#include "terminal/input.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "terminal/raw_mode.hpp"
#include "terminal/signals.hpp"

namespace kap::term {

using Clock = vt::KeyDecoder::Clock;

TtyInput::TtyInput(int fd, bool isTty, vt::KeyDecoder decoder, std::function<void()> actOnSignals,
                   std::function<bool()> keysHeld)
    : fd_(fd),
      isTty_(isTty),
      decoder_(std::move(decoder)),
      actOnSignals_(std::move(actOnSignals)),
      keysHeld_(std::move(keysHeld)) {}

// Reads every byte the input holds right now into the type-ahead, without
// waiting, as far as it takes them (all of them while keys are held).
// Returns whether the input was found empty, so that an open Esc may time
// out: while bytes are still waiting the delay has passed only because the
// program was busy.
bool TtyInput::readAvailable() {
  holdKeys();
  while (!inputClosed_ && readLimit() > 0) {
    pollfd p{fd_, POLLIN, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      break;
    }
    if (n == 0) return true;
    if ((p.revents & POLLNVAL) != 0) {
      fail(EBADF);
      break;
    }
    readOnce(readLimit());
  }
  return inputClosed_;
}

// One read of at most `limit` bytes; the caller knows it will not block.
void TtyInput::readOnce(std::size_t limit) {
  unsigned char buf[4096];
  const ssize_t n = read(fd_, buf, std::min(sizeof buf, limit));
  const int error = n < 0 ? errno : 0;
  const auto now = Clock::now();
  if (n > 0) {
    typeAhead_.startBatch();
    for (ssize_t i = 0; i < n; ++i) {
      decoder_.feed(buf[i], now);
      queueDecoded();  // the keys a byte completes come before the quit key it is
      if (decoder_.takeBreak()) typeAhead_.addBreak();
    }
    recordDueBreak();
    if (decoder_.takeSuspend()) suspendKey_ = true;
  } else if (n == 0) {
    close();  // the end of the input
  } else if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) {
    // A terminal that hung up fails its reads (EIO): that is its end. Any
    // other failure (an input opened for writing only, a directory) is no
    // end of the keys but a fault.
    if (hungUp(fd_) || signals::terminatePending()) {
      close();
    } else {
      fail(error);
    }
  }
}

void TtyInput::queueDecoded() {
  while (const auto key = decoder_.take()) typeAhead_.add(*key);
}

bool TtyInput::holdKeys() {
  typeAhead_.hold(keysHeld_());
  recordDueBreak();
  return typeAhead_.held();
}

void TtyInput::recordDueBreak() {
  if (typeAhead_.takeBreak()) signals::breakRequest() = true;
}

void TtyInput::close() {
  decoder_.finish();
  queueDecoded();
  inputClosed_ = true;
}

void TtyInput::fail(int error) {
  if (failed_) failed_(error);
  close();
}

std::optional<Key> TtyInput::nextKey(Wait wait) {
  for (;;) {
    actOnSignals_();
    // Keys wait, in order, while the screen cannot be seen; only the break
    // request gets through.
    const bool held = holdKeys();
    if (!held) {
      if (auto key = takeKey()) return key;
      if (inputClosed_) return std::nullopt;
    } else if (exhausted()) {
      return std::nullopt;
    }
    if ((wait == Wait::ForKeyOrBreak || held) && signals::breakRequest()) return std::nullopt;
    if (readAvailable()) {
      decoder_.expire(Clock::now());
      queueDecoded();
    }
    if (!held && (!typeAhead_.empty() || inputClosed_)) continue;
    if (suspendKey_) continue;
    if ((wait == Wait::ForKeyOrBreak || held) && signals::breakRequest()) continue;
    if (wait == Wait::None) {
      actOnSignals_();
      holdKeys();
      return takeKey();
    }

    // Block in the kernel until a byte or a signal comes, or the deadline
    // of an unfinished Esc sequence or the wake-up time asked for passes;
    // no timeout otherwise.
    // Input that can be taken in no more (closed, or a full type-ahead
    // while keys are taken) is not waited for.
    int timeout = -1;
    auto deadline = decoder_.deadline();
    if (const auto due = wakeUp_ ? wakeUp_() : std::nullopt) deadline = deadline ? std::min(*deadline, *due) : *due;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const bool readable = !inputClosed_ && readLimit() > 0;
    pollfd fds[2] = {{readable ? fd_ : -1, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
    const int n = poll(fds, signals::wakeFd() >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) fail(errno);
    if (n > 0 && fds[1].revents != 0) signals::drainWake();
  }
}

bool TtyInput::finished() const { return exhausted() || (keysHeld_() && signals::breakRequest()); }

std::optional<Key> TtyInput::takeKey() {
  auto key = typeAhead_.take();
  recordDueBreak();
  return key;
}

void TtyInput::discardTypeAhead() {
  decoder_.clear();
  typeAhead_.clear();
  recordDueBreak();
  if (isTty_) tcflush(fd_, TCIFLUSH);
}

bool TtyInput::takeSuspendKey() { return std::exchange(suspendKey_, false); }

}  // namespace kap::term
