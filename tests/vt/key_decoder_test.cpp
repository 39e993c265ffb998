#include "vt/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kap::vt {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

const KeyDecoder::TimePoint t0{};

// A key as readKey hands it out: one character, or code 0 and the scan code.
std::string keyString(const Key& k) {
  if (k.code == 0) return std::string{'\0', static_cast<char>(k.scan)};
  return std::string(1, static_cast<char>(k.code));
}
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
std::string ch(int code) { return std::string(1, static_cast<char>(code)); }

Keys takeAll(KeyDecoder& d) {
  Keys out;
  while (auto k = d.take()) out.push_back(keyString(*k));
  return out;
}

// Feeds the bytes as one quick burst, then lets the Esc deadline pass.
Keys decode(std::string_view bytes, KeyDecoder d = KeyDecoder{}) {
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), t0);
  d.expire(t0 + KeyDecoder::kEscDelay);
  return takeAll(d);
}

std::string printable(std::string_view s) {
  std::string out;
  for (char sc : s) {
    const auto c = static_cast<unsigned char>(sc);
    if (c >= 0x20 && c < 0x7F) {
      out += sc;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

struct Case {
  std::string_view bytes;
  Keys keys;
};

// What the terminals in use send, and what readKey gives for it.
// clang-format off
const std::vector<Case> kCases = {
    // Ordinary keys; Enter, DEL and BS, Ctrl+C as the plain key 3.
    {"a", {"a"}},
    {"1Z ", {"1", "Z", " "}},
    {"\r", {ch(13)}},
    {"\x7f", {ch(8)}},
    {"\b", {ch(8)}},
    {"\x03\x13\x11", {ch(3), ch(19), ch(17)}},
    {"\t", {ch(9)}},
    // Cursor keys and Home/End, CSI and SS3 forms.
    {"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
    {"\x1b[H\x1b[F\x1bOH\x1bOF", {ext(71), ext(79), ext(71), ext(79)}},
    // CSI n ~ (VT220; 1 and 4 on the Linux console, 7 and 8 on rxvt).
    {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~", {ext(71), ext(82), ext(83), ext(79)}},
    {"\x1b[5~\x1b[6~\x1b[7~\x1b[8~", {ext(73), ext(81), ext(71), ext(79)}},
    // F1-F4 as SS3 P-S, F1-F12 as CSI 11~-24~, Linux console F1-F5.
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
    {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {ext(64), ext(65), ext(66), ext(67), ext(68)}},
    {"\x1b[23~\x1b[24~", {ext(133), ext(134)}},
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
    // xterm modifiers: CSI 1;m X and CSI n;m ~ (m - 1: 1 Shift, 2 Alt, 4 Ctrl).
    {"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[1;5H", {ext(115), ext(116), ext(117), ext(119)}},
    {"\x1b[6;5~\x1b[5;5~", {ext(118), ext(132)}},
    {"\x1b[1;5A\x1b[1;3B", {ext(141), ext(160)}},
    {"\x1b[1;2P\x1b[1;5Q\x1b[1;3S", {ext(84), ext(95), ext(107)}},
    {"\x1b[15;2~\x1b[21;5~\x1b[17;3~\x1b[24;2~", {ext(88), ext(103), ext(109), ext(136)}},
    {"\x1b[1;1A", {ext(72)}},
    // rxvt: Ctrl with ^, Shift with $, Shift+F3 as CSI 25~.
    {"\x1b[11^\x1b[15$\x1b[25~", {ext(94), ext(88), ext(86)}},
    // Shift+Tab.
    {"\x1b[Z", {ext(15)}},
    // Alt+letter (its letter's scan code), Alt+digit.
    {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {ext(16), ext(25), ext(30), ext(38), ext(44), ext(50)}},
    {"\x1bQ", {ext(16)}},
    {"\x1b" "1\x1b" "9\x1b" "0", {ext(120), ext(128), ext(129)}},
    {"\x1b-\x1b=\x1b]\x1b,\x1b/", {ext(130), ext(131), ext(27), ext(51), ext(53)}},
    {"\x1b\r\x1b\x7f\x1b\t", {ext(28), ext(14), ext(165)}},
    // Esc followed by another key's start: the Esc is a key of its own.
    {"\x1b\x1b[A", {ch(27), ext(72)}},
    {"\x1b\x03", {ch(27), ch(3)}},
    // UTF-8 becomes its CP437 code; without one it is dropped.
    {"\xc3\xa9", {ch(130)}},
    {"\xc2\xb5", {ch(230)}},
    {"\xce\xa9\xe2\x96\x88", {ch(234), ch(219)}},
    {"a\xe2\x82\xac" "b", {"a", "b"}},
    {"\xf0\x9f\x98\x80" "c", {"c"}},
    // Picture glyphs of codes below 32 never turn into control keys.
    {"\xe2\x99\xaa\xe2\x86\x90", {}},
    // Unknown, malformed and overlong sequences are dropped whole.
    {"\x1b[99~x", {"x"}},
    {"\x1b[?1;2cx", {"x"}},
    {"\x1b[200~y\x1b[201~", {"y"}},
    {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12Ax", {"x"}},
    {"\x1b[1;99Ax", {"x"}},
    {"\x1b[[Zx", {"x"}},
    {"\x1b[12\rx", {ch(13), "x"}},
    {"\x1b[1;5\x1b[A", {ext(72)}},
    {"\x1bOzx", {"x"}},
    // Invalid UTF-8 is dropped whole, and the byte that broke it counts.
    {"\xc3(", {"("}},
    {"\xe0\x80\x80" "a", {"a"}},
    {"\xed\xa0\x80" "a", {"a"}},
    {"\xc0\xaf" "a", {"a"}},
    {"\x80\xbf\xff\xfe" "a", {"a"}},
    {"\xf4\x90\x80\x80" "a", {"a"}},
    {"\xe2\x82" "a", {"a"}},
    // What a terminal sends of itself is dropped whole: 8-bit CSI and SS3 as
    // a byte or in UTF-8 (never keys: a UTF-8 terminal sends keys in 7-bit
    // form), control strings up to BEL or ST, X10 mouse reports; Alt with a
    // character beyond ASCII.
    {"\x9b" "1;5Ax", {"x"}},
    {"\xc2\x9b" "1;5Ax", {"x"}},
    {"\x9b?1;2cx\xc2\x9b" "99~y", {"x", "y"}},
    {"\x8f" "Ax\xc2\x8f" "Py", {"x", "y"}},
    {"\x1b]11;rgb:ffff/ffff/ffff\x07x", {"x"}},
    {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {"x"}},
    {"\x9d" "0;title\x9cx", {"x"}},
    {"\xc2\x9d" "0;t\xc3\xa9\xc2\x9cx", {"x"}},
    {"\x1b]2;\xc4\x9c!\x07x", {"x"}},  // a 9C byte inside a character ends nothing
    {"\x1bP1$r0m\x1b\\x\x1bP>|xterm(1)\x1b\\y", {"x", "y"}},
    {"\x1b_Gi=1;OK\x1b\\x\x1b^pm\x1b\\y\x1bXsos\x07z", {"x", "y", "z"}},
    {"\x90q\x9cx\x9f" "apc\x9cy", {"x", "y"}},
    {"\x1b]0;t\r\n\tt\x07x", {"x"}},
    {"\x1b[M !!x\x1b[M\xff\xff\xffy", {"x", "y"}},
    {"\x1b\xc3\xa9x\x1b\xe2\x96\x88y", {"x", "y"}},
    // A string broken off: by another sequence, or by a control key.
    {"\x1b]0;t\x1b[Ax", {ext(72), "x"}},
    {"\x1b]0;t\x03x", {ch(3), "x"}},
    // ESC and a string's letter alone are the Alt keys they look like.
    {"\x1b]", {ext(27)}},
    {"\x1bP\x1bX", {ext(25), ext(45)}},
    {"\x1b_", {}},
};
// clang-format on

TEST(KeyDecoder, DecodesTheBytesOfEveryKnownForm) {
  for (const Case& c : kCases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << "bytes " << printable(c.bytes);
  }
}

// A read may end anywhere: however a sequence is split, while the parts come
// within the Esc delay it is still the one key.
TEST(KeyDecoder, ASequenceSplitAtAnyPointIsOneKey) {
  const std::vector<Case> sequences = {
      {"\x1b[A", {ext(72)}},
      {"\x1b[1;5D", {ext(115)}},
      {"\x1b[21;3~", {ext(113)}},
      {"\x1b[[E", {ext(63)}},
      {"\x1bOP", {ext(59)}},
      {"\xe2\x96\x88", {ch(219)}},
      {"\x1bx", {ext(45)}},
      {"\x1b]11;rgb:1/2/3\x1b\\x", {"x"}},
      {"\xc2\x9b"
       "1;5Ax",
       {"x"}},
      {"\x1b[M !!x", {"x"}},
      {"\x1b\xc3\xa9x", {"x"}},
  };
  for (const Case& c : sequences) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder d;
      auto now = t0;
      for (std::size_t i = 0; i < split; ++i) d.feed(static_cast<std::uint8_t>(c.bytes[i]), now);
      now += 30ms;
      d.expire(now);
      EXPECT_FALSE(d.hasKey()) << printable(c.bytes) << " split at " << split;
      for (std::size_t i = split; i < c.bytes.size(); ++i) d.feed(static_cast<std::uint8_t>(c.bytes[i]), now);
      d.expire(now + KeyDecoder::kEscDelay);
      EXPECT_EQ(takeAll(d), c.keys) << printable(c.bytes) << " split at " << split;
    }
  }
}

TEST(KeyDecoder, LoneEscIsDeliveredOnlyOnceTheDelayHasPassed) {
  KeyDecoder d;
  d.feed(27, t0);
  ASSERT_TRUE(d.deadline().has_value());
  EXPECT_EQ(*d.deadline(), t0 + KeyDecoder::kEscDelay);
  d.expire(t0 + KeyDecoder::kEscDelay - 1ms);
  EXPECT_FALSE(d.hasKey());
  d.expire(t0 + KeyDecoder::kEscDelay);
  EXPECT_EQ(takeAll(d), Keys{ch(27)});
  EXPECT_FALSE(d.deadline().has_value()) << "no timeout while no sequence is open";

  // Esc, then x within the delay: Alt+X. After the delay: Esc, then x.
  KeyDecoder quick;
  quick.feed(27, t0);
  quick.feed('x', t0 + 20ms);
  EXPECT_EQ(takeAll(quick), Keys{ext(45)});

  KeyDecoder slow;
  slow.feed(27, t0);
  slow.expire(t0 + 40ms);
  slow.feed('x', t0 + 40ms);
  EXPECT_EQ(takeAll(slow), (Keys{ch(27), "x"}));

  // The end of input resolves an open Esc at once; Alt+[ stands alone.
  KeyDecoder ended;
  ended.feed('a', t0);
  ended.feed(27, t0);
  ended.finish();
  EXPECT_EQ(takeAll(ended), (Keys{"a", ch(27)}));
  EXPECT_EQ(decode("\x1b["), Keys{ext(26)});
  EXPECT_EQ(decode("\x1bO"), Keys{ext(24)});
}

// The terminal's quit and suspend keys are requests, never keys, wherever
// they come: between keys, inside a sequence, inside a UTF-8 character.
TEST(KeyDecoder, QuitAndSuspendKeysAreRequestsNotKeys) {
  const KeyDecoder::SignalKeys keys{28, 26};
  struct SignalCase {
    std::string_view bytes;
    Keys keys;
    bool brk, suspend;
  };
  const std::vector<SignalCase> cases = {
      {"ab\x1c"
       "c",
       {"a", "b", "c"},
       true,
       false},
      {"1\x1a"
       "2",
       {"1", "2"},
       false,
       true},
      {"\x1b[1\x1c;5D", {";", "5", "D"}, true, false},
      {"\xc3\x1c\xa9", {}, true, false},
      {"\x1b\x1c", {ch(27)}, true, false},
      {"\x1c\x1a", {}, true, true},
      {"\x03", {ch(3)}, false, false},
      {"\x1b]11;rgb\x1c"
       "a",
       {"a"},
       true,
       false},
      {"\x1b[M \x1a"
       "a",
       {"a"},
       false,
       true},
  };
  for (const SignalCase& c : cases) {
    KeyDecoder d(keys);
    for (char b : c.bytes) d.feed(static_cast<std::uint8_t>(b), t0);
    d.expire(t0 + KeyDecoder::kEscDelay);
    EXPECT_EQ(takeAll(d), c.keys) << printable(c.bytes);
    EXPECT_EQ(d.takeBreak(), c.brk) << printable(c.bytes);
    EXPECT_EQ(d.takeSuspend(), c.suspend) << printable(c.bytes);
    EXPECT_FALSE(d.takeBreak()) << "taking the request clears it";
  }
  // Without signal keys (no terminal, or disabled there) the bytes are keys.
  EXPECT_EQ(decode("\x1c\x1a"), (Keys{ch(28), ch(26)}));
}

// A control string is dropped up to its length bound; one without an end
// in sight is no string, and what comes past the bound counts again.
TEST(KeyDecoder, AControlStringIsDroppedUpToItsBound) {
  const std::string payload(KeyDecoder::kLongestString, 'a');
  EXPECT_EQ(decode("\x1b]" + payload + "\x07x"), Keys{"x"});
  const Keys past = decode("\x1b]" + payload + "bc");
  EXPECT_EQ(past, Keys{"c"});
}

// The bound a reader with room for n keys relies on: bytes fed in any
// chunks give at most one key each, besides keysOpen() of the sequence open
// before the chunk; the expiry of a sequence gives no more than keysOpen().
TEST(KeyDecoder, NoChunkGivesMoreKeysThanItsBytesAndTheOpenSequence) {
  const std::string alphabet =
      "\x1b[O]P;1~A\x01\x07\r\x7f\x9b\x9c\xc2\xe2\x94"
      "aZ5\x1c";
  std::mt19937 rng(7);
  // First the worst case: a string opened and broken off by an Esc, then a
  // control byte, which gives the Alt key, the Esc and itself.
  std::vector<std::string> chunks = {"\x1b]\x1b", "\x01", "\x1b", "\x1b", "\x1b]", "\x07"};
  for (int chunk = 0; chunk < 20000; ++chunk) {
    std::string bytes(1 + rng() % 6, ' ');
    for (char& c : bytes) c = alphabet[rng() % alphabet.size()];
    chunks.push_back(bytes);
  }
  KeyDecoder d(KeyDecoder::SignalKeys{0x1C, 0x1A});
  auto now = t0;
  std::size_t most = 0;  // the most keys a chunk gave beyond its bytes
  for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
    const std::size_t open = d.keysOpen();
    for (const char c : chunks[chunk]) d.feed(static_cast<std::uint8_t>(c), now);
    std::size_t keys = 0;
    while (d.take()) ++keys;
    ASSERT_LE(keys, chunks[chunk].size() + open) << "chunk " << chunk;
    if (keys > chunks[chunk].size()) most = std::max(most, keys - chunks[chunk].size());
    if (chunk >= 2 && (chunk < 6 || rng() % 4 == 0)) {
      const std::size_t stillOpen = d.keysOpen();
      now += KeyDecoder::kEscDelay;
      d.expire(now);
      keys = 0;
      while (d.take()) ++keys;
      ASSERT_LE(keys, stillOpen) << "expiry after chunk " << chunk;
    }
  }
  EXPECT_EQ(most, 2u) << "the bound is reached";
}

TEST(KeyDecoder, ClearDropsKeysAndAnOpenSequence) {
  KeyDecoder d;
  for (char b : std::string_view("ab\x1b[1;")) d.feed(static_cast<std::uint8_t>(b), t0);
  d.clear();
  EXPECT_FALSE(d.deadline().has_value());
  d.feed('5', t0);
  d.feed('D', t0);
  EXPECT_EQ(takeAll(d), (Keys{"5", "D"}));
}

}  // namespace
}  // namespace kap::vt
