#include "terminal/output.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/signals.hpp"

namespace kap::term {

TtyOutput::TtyOutput(int fd, int sizeFd, ColourMode colours) : fd_(fd), sizeFd_(sizeFd), renderer_(colours) {}

void TtyOutput::updateSize() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    renderer_.resize(ws.ws_col, ws.ws_row);
  } else if (ioctl(sizeFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    renderer_.resize(ws.ws_col, ws.ws_row);
  }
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
  if (!presented_ || framesStopped_) return;
  writeFrame(lastGrid_, lastCursor_);
}

void TtyOutput::writeFrame(const Grid& grid, const Cursor& cursor) {
  frame_.clear();
  renderer_.render(grid, cursor, frame_);
  write(frame_);
}

// One write per frame; the loop only covers partial writes and signals.
void TtyOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      // A terminal that reads nothing (frozen, or a stalled link) must
      // not keep SIGTERM from ending the program: the frame is dropped,
      // and the restore that follows fits into the emptied queue.
      if (signals::terminatePending()) {
        if (isatty(fd_) == 1) tcflush(fd_, TCOFLUSH);
        return;
      }
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};  // someone else made the output non-blocking
      poll(&p, 1, -1);
    } else {
      return;  // the output is gone; keys may still come
    }
  }
}

}  // namespace kap::term
