// The key decoder under arbitrary byte streams, split into pieces at
// arbitrary points, with time passing between the pieces.
//
// Input: byte 0 gives n (its low 4 bits), the next n bytes describe the
// pieces, taken in turn until the stream is used up: bits 0-4 the length of
// a piece, bits 5-7 the time that passes after it (0 to 140 ms in steps of
// 20). The rest of the input is the byte stream.
//
// Invariants:
// - every key is a valid PC key: a character code, or code 0 with the scan
//   code of an extended key that the PC keyboard has;
// - no more keys than bytes;
// - the same bytes give the same keys fed in one piece or in pieces, as long
//   as no pause reaches the Esc deadline;
// - an unfinished sequence whose deadline has passed is resolved by expire();
// - the quit and suspend keys (here Ctrl+\ and Ctrl+Z) are seen the same
//   way in one piece or in pieces;
// - after finish() nothing is left open: no deadline, and a plain letter fed
//   next comes out as itself and alone.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace {

using kap::Key;
using kap::term::KeyDecoder;
using std::chrono::milliseconds;

// The scan codes that the PC keyboard reports with character code 0: all
// of 1 to 166 except the keys that always give a character or none at all
// (the digit row 2-13, where only Ctrl+2 gives code 0 with scan code 3, the
// modifiers 29, 42, 54, 56, the space bar 57, the locks 58, 69, 70).
bool isPcExtendedKey(std::uint8_t s) {
  if (s < 1 || s > 166) return false;
  if (s == 2 || (s >= 4 && s <= 13)) return false;
  return s != 29 && s != 42 && s != 54 && s != 56 && s != 57 && s != 58 && s != 69 && s != 70;
}

[[noreturn]] void fail(const char* what, const Key* key = nullptr) {
  if (key != nullptr) std::fprintf(stderr, "key decoder fuzz: %s (code %d, scan %d)\n", what, key->code, key->scan);
  else std::fprintf(stderr, "key decoder fuzz: %s\n", what);
  std::abort();
}

void drain(KeyDecoder& d, std::vector<Key>& out) {
  while (const auto k = d.take()) {
    if (k->code == 0 && !isPcExtendedKey(k->scan)) fail("not a PC key", &*k);
    out.push_back(*k);
  }
  if (d.hasKey()) fail("hasKey() after every key was taken");
}

// After finish(): nothing open, and the decoder starts afresh.
void expectNothingStuck(KeyDecoder& d, KeyDecoder::TimePoint now) {
  if (d.deadline()) fail("a deadline is left after finish()");
  std::vector<Key> rest;
  drain(d, rest);
  d.feed('x', now);
  if (d.deadline()) fail("a plain letter opened a sequence after finish()");
  std::vector<Key> x;
  drain(d, x);
  if (x.size() != 1 || x[0] != Key{'x', 0}) fail("a plain letter after finish() did not come out as itself");
}

// The terminal's quit and suspend keys at their usual bytes.
const KeyDecoder::SignalKeys kSignalKeys{std::uint8_t{0x1C}, std::uint8_t{0x1A}};

struct Piece {
  std::size_t length;
  milliseconds pause;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t n = data[0] & 0x0F;
  if (size < 1 + n) return 0;
  std::vector<Piece> pieces;
  bool anyLength = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[1 + i];
    pieces.push_back(Piece{static_cast<std::size_t>(b & 0x1F), milliseconds(20 * (b >> 5))});
    anyLength = anyLength || (b & 0x1F) != 0;
  }
  if (!anyLength) pieces.push_back(Piece{31, milliseconds(0)});
  const std::span<const std::uint8_t> stream(data + 1 + n, size - 1 - n);

  const KeyDecoder::TimePoint start{};

  // In one piece.
  KeyDecoder whole(kSignalKeys);
  for (std::uint8_t b : stream) whole.feed(b, start);
  whole.finish();
  const bool wholeBreak = whole.takeBreak(), wholeSuspend = whole.takeSuspend();
  std::vector<Key> wholeKeys;
  drain(whole, wholeKeys);
  if (wholeKeys.size() > stream.size()) fail("more keys than bytes");
  expectNothingStuck(whole, start);

  // In pieces, every pause short of the deadline, keys taken as they come.
  {
    KeyDecoder split(kSignalKeys);
    std::vector<Key> keys;
    bool breakSeen = false, suspendSeen = false;
    auto now = start;
    auto lastByte = start;
    std::size_t at = 0;
    for (std::size_t p = 0; at < stream.size(); p = (p + 1) % pieces.size()) {
      const Piece piece = pieces[p];
      for (std::size_t k = 0; k < piece.length && at < stream.size(); ++k) split.feed(stream[at++], now);
      if (piece.length > 0) lastByte = now;
      now = std::min(now + piece.pause, lastByte + KeyDecoder::kEscDelay - milliseconds(1));
      split.expire(now);
      drain(split, keys);
      breakSeen = split.takeBreak() || breakSeen;
      suspendSeen = split.takeSuspend() || suspendSeen;
    }
    split.finish();
    drain(split, keys);
    if (keys != wholeKeys) fail("pieces without a pause past the deadline gave other keys than one piece");
    if (breakSeen != wholeBreak || suspendSeen != wholeSuspend) {
      fail("pieces saw the quit or suspend key otherwise than one piece");
    }
    expectNothingStuck(split, now);
  }

  // In pieces with the pauses as given: a lone Esc or an unfinished sequence
  // may now be resolved by its deadline.
  {
    KeyDecoder timed(kSignalKeys);
    std::vector<Key> keys;
    auto now = start;
    std::size_t at = 0;
    for (std::size_t p = 0; at < stream.size(); p = (p + 1) % pieces.size()) {
      const Piece piece = pieces[p];
      for (std::size_t k = 0; k < piece.length && at < stream.size(); ++k) timed.feed(stream[at++], now);
      now += piece.pause;
      const auto due = timed.deadline();
      timed.expire(now);
      if (due && now >= *due && timed.deadline()) fail("expire() past the deadline left the sequence open");
      if (due && now < *due && timed.deadline() != due) fail("expire() before the deadline changed it");
      drain(timed, keys);
    }
    timed.finish();
    drain(timed, keys);
    if (keys.size() > stream.size()) fail("more keys than bytes");
    expectNothingStuck(timed, now);
  }
  return 0;
}
