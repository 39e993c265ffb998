// The frames of the real terminal: rendered against what the terminal
// shows, written whole, and painted again when the terminal lost them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "vt/renderer.hpp"

namespace kap::term {

class TtyOutput {
 public:
  // Frames go to `fd`; the window size is asked of `fd`, or of `sizeFd`
  // when `fd` is no terminal. An output that cannot take the very first
  // frame never worked: `onFailure` is called at once with the errno (and is
  // not expected to return). A later frame that could not be written whole
  // is followed by a full repaint, kRetryDelay later (retryIfDue) or with
  // the next frame, whichever comes first; after kFailedFramesToEnd frames
  // and repaints in a row failed, `onFailure` is called.
  TtyOutput(int fd, int sizeFd, vt::ColourMode colours, std::function<void(int)> onFailure);

  static constexpr int kFailedFramesToEnd = 3;
  static constexpr std::chrono::milliseconds kRetryDelay{100};
  using Clock = std::chrono::steady_clock;

  // Shows this frame, and remembers it for a repaint.
  void present(const Grid& grid, const Cursor& cursor);
  // Shows the last frame again, as far as the terminal lost it.
  void repaint();
  // When the last frame is to be painted again, after a frame that failed;
  // nothing once a frame went out whole.
  std::optional<Clock::time_point> retryDue() const { return retryAt_; }
  // Paints the last frame again if that time has come.
  void retryIfDue(Clock::time_point now);
  void bell() { renderer_.bell(); }
  // The terminal shows something unknown: the next frame paints everything.
  void invalidate() { renderer_.invalidate(); }
  // Writes the program's modes (vt::Renderer::enter); the next frame
  // paints everything.
  void enter();
  // Whether the screen can be seen: the terminal is no smaller than 80 x 24.
  bool fits() const { return renderer_.fits(); }
  // Asks the terminal's size, for the frames from now on.
  void updateSize();
  // Appends the bytes that leave the last frame on the screen with the
  // cursor at the console's cursor and the colours reset.
  void leave(std::string& out) { renderer_.leave(lastCursor_, out); }
  // From now on frames are remembered but not written: the terminal has
  // been handed back for good.
  void stopFrames() { framesStopped_ = true; }

  // Writes all of the bytes; the loop only covers partial writes and signals.
  // A pending end (SIGTERM and the like) drops what is left. Returns whether
  // every byte was written; errno tells why not.
  bool write(std::string_view bytes);
  // The last bytes before the process ends: written without ever blocking,
  // at the price of output the terminal has not taken yet.
  void writeLast(std::string_view bytes);

 private:
  void writeFrame(const Grid& grid, const Cursor& cursor);
  // Output queued for the terminal and not yet taken is thrown away.
  void dropQueued();

  int fd_;
  int sizeFd_;
  vt::Renderer renderer_;
  std::function<void(int)> onFailure_;
  int failedFrames_ = 0;       // in a row
  bool frameWritten_ = false;  // a frame ever went out whole
  std::optional<Clock::time_point> retryAt_;
  bool framesStopped_ = false;
  bool presented_ = false;  // a frame exists to repaint
  Grid lastGrid_{};
  Cursor lastCursor_{};
  std::string frame_;  // reused from frame to frame
};

}  // namespace kap::term
