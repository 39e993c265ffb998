/*
 * Queues keys and keeps a break's place as a count of the keys ahead of it. Taking keys lowers
 * that count, while holding or clearing zeroes it. When a waiting count reaches zero, due_ is set
 * for takeBreak() to hand out once.
 */
#include "host/type_ahead.hpp"

#include <limits>
#include <utility>

namespace kap::host {

void TypeAhead::add(Key key, int count) {
  for (int i = 0; i < count && !full(); ++i) keys_.push_back(key);
}

void TypeAhead::addBreak() {
  // With 3 keys left from before the batch and 2 added in it, 5 differs from 3, so the break waits
  // for 5.
  if (held_ || keys_.size() == batchStart_) {
    due_ = true;
  } else if (keysAhead_ == 0) {
    keysAhead_ = keys_.size();  // a second break keeps the place of the first
  }
}

void TypeAhead::hold(bool held) {
  held_ = held;
  if (held_ && std::exchange(keysAhead_, 0) > 0) due_ = true;
}

std::optional<Key> TypeAhead::take() {
  if (held_ || keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  if (batchStart_ > 0) --batchStart_;
  if (keysAhead_ > 0 && --keysAhead_ == 0) due_ = true;
  return key;
}

void TypeAhead::clear() {
  keys_.clear();
  batchStart_ = 0;
  if (std::exchange(keysAhead_, 0) > 0) due_ = true;
}

bool TypeAhead::takeBreak() { return std::exchange(due_, false); }

std::size_t TypeAhead::readLimit(std::size_t owed) const {
  if (held_) return std::numeric_limits<std::size_t>::max();
  return room() > owed ? room() - owed : 0;
}

}  // namespace kap::host
