// Keys typed ahead and not yet taken, as every platform layer queues them:
// in order, up to a limit, with the break key in its place among them.
//
// A layer reads its input (bytes, console records, the page's bytes),
// decodes it and feeds the keys here; the console takes them from here. The
// rules:
//
// - At most kLimit keys wait. Beyond that the layer leaves its input where
//   it is (the kernel's buffer, the console's input buffer, the host) until
//   the program catches up, so that a huge paste costs no more memory than
//   this and no key of it is lost: readLimit() says how much may be read.
// - The break key waits behind the keys typed before it. Keys that came in
//   the same batch (one read, one look at the input) before the break key
//   were typed before it; a program that keeps up would have taken them
//   already. So "12" and the break arriving together leave "12" typed on the
//   screen first. A break that arrives in a batch of its own counts at once,
//   whatever is still queued.
// - While the keys are held (the too-small notice shows: keys would act on
//   a screen nobody sees) no key is taken. The layer goes on reading all of
//   its input, so that the break key is seen; keys past the limit are
//   dropped, and the break counts at once, also one that was waiting
//   behind keys when the hold began.
// - Dropping the queued keys lets a break that waited behind them count.
//
// Pure: no input is read here. A break that came due is reported once by
// takeBreak(); the layer records it as its break request.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "console/keyboard.hpp"

namespace kap::host {

class TypeAhead {
 public:
  static constexpr std::size_t kLimit = 4096;

  // Keys and breaks added from now on arrived together.
  void startBatch() { batchStart_ = keys_.size(); }
  // A key read `count` times (a key's auto-repeat): queued as far as the
  // limit allows, the rest dropped.
  void add(Key key, int count = 1);
  // The break key read, behind the keys of this batch added before it.
  void addBreak();

  // Whether the keys are held; holding them lets a waiting break count.
  void hold(bool held);
  bool held() const { return held_; }

  // The oldest key; nothing while the keys are held or none is queued.
  std::optional<Key> take();
  // Drops every queued key.
  void clear();

  // Whether a break came due since the last call; clears it.
  bool takeBreak();

  // How many units of input the layer may read now, where each unit gives
  // at most one key and `owed` keys may still come of input read before
  // (an open escape sequence): everything while the keys are held,
  // otherwise what fits into the room left. Zero: read nothing.
  std::size_t readLimit(std::size_t owed = 0) const;

  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  bool full() const { return keys_.size() >= kLimit; }
  std::size_t room() const { return full() ? 0 : kLimit - keys_.size(); }

 private:
  std::deque<Key> keys_;
  std::size_t batchStart_ = 0;  // keys queued when the batch began that are still queued
  std::size_t keysAhead_ = 0;   // keys to be taken before a waiting break counts
  bool held_ = false;
  bool due_ = false;
};

}  // namespace kap::host
