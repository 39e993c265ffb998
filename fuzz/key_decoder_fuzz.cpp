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
//   next comes out as itself and alone;
// - what a terminal sends of itself (a CSI reply in its 7-bit, 8-bit or
//   UTF-8 form, an OSC, DCS, SOS, PM or APC string ended by BEL or ST, an
//   X10 mouse report), built from the input and put between two halves of
//   the stream where the decoder stands between keys, changes nothing: no
//   byte of it ever becomes a key, and the keys around it stay as they are.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <vector>

#include "vt/key_decoder.hpp"

namespace {

using kap::Key;
using kap::vt::KeyDecoder;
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

// The keys (and requests) of a byte stream fed in one piece.
struct Decoded {
  std::vector<Key> keys;
  bool brk = false;
  bool suspend = false;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

Decoded decodeWhole(std::span<const std::uint8_t> bytes) {
  KeyDecoder d(kSignalKeys);
  for (std::uint8_t b : bytes) d.feed(b, KeyDecoder::TimePoint{});
  d.finish();
  Decoded out;
  out.brk = d.takeBreak();
  out.suspend = d.takeSuspend();
  drain(d, out.keys);
  return out;
}

// A string the terminal sends of itself, its kind and contents taken from
// `seed`. Its payload never holds its own terminator or a control byte.
std::vector<std::uint8_t> terminalString(std::span<const std::uint8_t> seed) {
  std::vector<std::uint8_t> s;
  const std::uint8_t kind = seed.empty() ? 0 : seed[0];
  auto payload = [&](std::uint8_t lo, std::uint8_t span) {
    for (std::size_t i = 1; i < seed.size() && i < 200; ++i)
      s.push_back(static_cast<std::uint8_t>(lo + seed[i] % span));
  };
  auto append = [&](std::initializer_list<std::uint8_t> bytes) { s.insert(s.end(), bytes); };
  switch (kind % 8) {
    case 0:  // CSI with a private parameter: no key ever looks like it
    case 1:
    case 2: {
      if (kind % 8 == 0) append({0x1B, '['});
      else if (kind % 8 == 1) append({0x9B});
      else append({0xC2, 0x9B});
      s.push_back('?');
      payload('0', 12);  // digits, ':' and ';'
      s.push_back(static_cast<std::uint8_t>(0x40 + (kind >> 3) % 0x3F));
      break;
    }
    case 3:  // OSC, DCS, SOS, PM or APC by ESC and its letter, ended by BEL or ESC ''
    case 4: {
      static constexpr std::uint8_t kLetters[] = {']', 'P', 'X', '^', '_'};
      append({0x1B, kLetters[(kind >> 3) % 5]});
      payload(0x20, 0x5F);
      if (kind % 8 == 3) append({0x07});
      else append({0x1B, '\\'});
      break;
    }
    case 5: {  // the same by its 8-bit introducer, ended by the ST byte
      static constexpr std::uint8_t kIntroducers[] = {0x90, 0x98, 0x9D, 0x9E, 0x9F};
      s.push_back(kIntroducers[(kind >> 3) % 5]);
      payload(0x20, 0x5F);
      s.push_back(0x9C);
      break;
    }
    case 6: {  // in UTF-8, with UTF-8 text inside, ended by ST in UTF-8
      append({0xC2, 0x9D});
      payload(0x20, 0x5F);
      append({0xC4, 0x9C, 0xC2, 0x9C});
      break;
    }
    default: {  // an X10 mouse report
      append({0x1B, '[', 'M'});
      for (std::size_t i = 1; i < 4; ++i)
        s.push_back(static_cast<std::uint8_t>(0x20 + (i < seed.size() ? seed[i] : 0) % 0xE0));
      break;
    }
  }
  return s;
}

void expectTerminalStringDropped(std::span<const std::uint8_t> stream) {
  const std::size_t half = stream.size() / 2;
  const auto before = stream.first(half);
  const auto after = stream.subspan(half);
  // Only where the first half leaves the decoder between keys: inside an
  // open sequence the string's first byte would break that sequence off.
  KeyDecoder probe(kSignalKeys);
  for (std::uint8_t b : before) probe.feed(b, KeyDecoder::TimePoint{});
  if (probe.deadline()) return;
  const std::vector<std::uint8_t> str = terminalString(after);
  std::vector<std::uint8_t> with(before.begin(), before.end());
  with.insert(with.end(), str.begin(), str.end());
  with.insert(with.end(), after.begin(), after.end());
  std::vector<std::uint8_t> without(before.begin(), before.end());
  without.insert(without.end(), after.begin(), after.end());
  if (!(decodeWhole(with) == decodeWhole(without))) fail("a string the terminal sent changed the keys");
}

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
  expectTerminalStringDropped(stream);
  return 0;
}
