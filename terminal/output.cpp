#include "terminal/output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "terminal/signals.hpp"

namespace kap::term {

TtyOutput::TtyOutput(int fd, int sizeFd, vt::ColourMode colours, std::function<void(int)> onFailure)
    : fd_(fd), sizeFd_(sizeFd), renderer_(colours), onFailure_(std::move(onFailure)) {}

void TtyOutput::updateSize() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    renderer_.resize(ws.ws_col, ws.ws_row);
  } else if (ioctl(sizeFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    renderer_.resize(ws.ws_col, ws.ws_row);
  }
}

void TtyOutput::enter() {
  std::string bytes;
  renderer_.enter(bytes);
  if (!write(bytes)) renderer_.invalidate();  // which modes the terminal took is unknown
}

void TtyOutput::present(const Grid& grid, const Cursor& cursor) {
  lastGrid_ = grid;
  lastCursor_ = cursor;
  presented_ = true;
  if (framesStopped_) return;
  if (signals::takeResize()) updateSize();
  writeFrame(grid, cursor);
}

void TtyOutput::repaint() {
  if (!presented_ || framesStopped_) {
    retryAt_.reset();
    return;
  }
  writeFrame(lastGrid_, lastCursor_);
}

void TtyOutput::retryIfDue(Clock::time_point now) {
  if (retryAt_ && now >= *retryAt_) repaint();
}

void TtyOutput::writeFrame(const Grid& grid, const Cursor& cursor) {
  frame_.clear();
  renderer_.render(grid, cursor, frame_);
  if (write(frame_)) {
    failedFrames_ = 0;
    frameWritten_ = true;
    retryAt_.reset();
    return;
  }
  // The terminal holds some unknown part of this frame: the next one must
  // not be a difference against it.
  const int error = errno;
  renderer_.invalidate();
  ++failedFrames_;
  if (signals::terminatePending()) return;  // the signal ends the run
  // An output that never took a frame is not failing now and then: the
  // user would type blind into it.
  if (!frameWritten_ || failedFrames_ >= kFailedFramesToEnd) onFailure_(error);
  // The screen must not lag the program for long: the whole frame again
  // soon, even if no key comes to draw the next one.
  retryAt_ = Clock::now() + kRetryDelay;
}

// One write per frame; the loop only covers partial writes and signals.
// A terminal that reads nothing (frozen, or a stalled link) must not keep
// SIGTERM from ending the program: after every short write, interrupted
// call or wake-up, a pending end drops the rest of the frame, and the
// restore that follows fits into the emptied queue.
bool TtyOutput::write(std::string_view bytes) {
  bool drained = false;  // a wake-up meant for the key wait was taken here
  int error = 0;
  while (!bytes.empty()) {
    if (signals::terminatePending()) {
      dropQueued();
      error = EINTR;
      break;
    }
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the output non-blocking: wait until it takes
      // more, or a signal comes.
      pollfd p[2] = {{fd_, POLLOUT, 0}, {signals::wakeFd(), POLLIN, 0}};
      if (poll(p, signals::wakeFd() >= 0 ? 2 : 1, -1) > 0 && p[1].revents != 0) {
        signals::drainWake();
        drained = true;
      }
    } else {
      error = n < 0 ? errno : EIO;  // the output is gone or failing; keys may still come
      break;
    }
  }
  if (drained) signals::wakeAgain();
  errno = error;
  return bytes.empty();
}

void TtyOutput::dropQueued() {
  if (isatty(fd_) == 1) tcflush(fd_, TCOFLUSH);
}

void TtyOutput::writeLast(std::string_view bytes) {
  const int flags = fcntl(fd_, F_GETFL);
  const bool wasBlocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (wasBlocking) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  for (int attempt = 0; attempt < 2 && !bytes.empty(); ++attempt) {
    ssize_t n;
    do n = ::write(fd_, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    if (!bytes.empty()) dropQueued();  // the terminal reads nothing: what waits for it goes
  }
  if (wasBlocking) fcntl(fd_, F_SETFL, flags);
}

}  // namespace kap::term
