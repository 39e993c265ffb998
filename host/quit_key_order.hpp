// The rule that a quit key waits behind the keys typed before it.
//
// Keys that come in the same read as the quit key were typed before it; a
// program that keeps up would have taken them already. So the break request
// waits until they (and any key queued before them) have been taken: "12"
// and the quit key arriving together leave "12" typed on the screen. A quit
// key that arrives on its own counts at once, whatever is still queued.
#pragma once

#include <cstddef>
#include <utility>

namespace kap::host {

class QuitKeyOrder {
 public:
  // The quit key came in a read. `queuedAtRead` keys were queued when the
  // read began, `queuedNow` are queued now (this read's keys before the quit
  // key included). Returns whether the break request counts at once.
  bool quitKeyRead(std::size_t queuedAtRead, std::size_t queuedNow) {
    if (queuedNow == queuedAtRead) return true;
    if (keysAhead_ == 0) keysAhead_ = queuedNow;
    return false;
  }

  // A queued key was taken: whether a waiting quit key counts now.
  bool keyTaken() { return keysAhead_ > 0 && --keysAhead_ == 0; }

  // Every queued key was dropped, or no key is taken while the screen cannot
  // be seen: whether a waiting quit key counts now, since it would otherwise
  // wait for keys that are not taken.
  bool queueDropped() { return std::exchange(keysAhead_, 0) > 0; }

  // Whether a quit key waits behind keys still queued.
  bool waiting() const { return keysAhead_ > 0; }

 private:
  std::size_t keysAhead_ = 0;  // queued keys to be taken before the quit key counts
};

}  // namespace kap::host
