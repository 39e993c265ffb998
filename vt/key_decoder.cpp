#include "vt/key_decoder.hpp"

#include <array>
#include <string_view>

#include "console/cp437.hpp"

namespace kap::vt {
namespace {

constexpr std::uint8_t kEsc = 27;

// The PC scan codes of one key, plain and with each modifier. Where the PC
// has no code of its own for a combination it gives the plain one.
struct Family {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr Family kUp{scan::kUp, scan::kUp, 141, 152}, kDown{scan::kDown, scan::kDown, 145, 160},
    kLeft{scan::kLeft, scan::kLeft, 115, 155}, kRight{scan::kRight, scan::kRight, 116, 157},
    kHome{scan::kHome, scan::kHome, 119, 151}, kEnd{scan::kEnd, scan::kEnd, 117, 159},
    kPgUp{scan::kPgUp, scan::kPgUp, 132, 153}, kPgDn{scan::kPgDn, scan::kPgDn, 118, 161},
    kInsert{scan::kInsert, scan::kInsert, 146, 162}, kDelete{scan::kDelete, scan::kDelete, 147, 163},
    kBackTab{scan::kTab, scan::kTab, scan::kTab, scan::kTab};  // Shift+Tab: the Tab key's code

constexpr Family fkey(int n) {  // F1..F10
  return Family{static_cast<std::uint8_t>(58 + n), static_cast<std::uint8_t>(83 + n), static_cast<std::uint8_t>(93 + n),
                static_cast<std::uint8_t>(103 + n)};
}
constexpr Family kF11{scan::kF11, 135, 137, 139}, kF12{scan::kF12, 136, 138, 140};

// Modifier bits, as xterm numbers them: its parameter is 1 + these bits.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// One entry: the bytes a terminal sends, and the key. In a pattern `%` is
// the xterm modifier parameter (a decimal number); a final `~` also
// matches rxvt's `^` (Ctrl), `$` (Shift) and `@` (Ctrl+Shift). `mods` are
// modifiers that the sequence itself stands for.
struct Entry {
  std::string_view bytes;
  Family key;
  int mods = 0;
};

// clang-format off
constexpr std::array kSequences = {
    // Cursor keys and Home/End, CSI and SS3 forms, with xterm modifiers.
    Entry{"\x1b[A", kUp}, Entry{"\x1b[B", kDown}, Entry{"\x1b[C", kRight}, Entry{"\x1b[D", kLeft},
    Entry{"\x1b[H", kHome}, Entry{"\x1b[F", kEnd},
    Entry{"\x1bOA", kUp}, Entry{"\x1bOB", kDown}, Entry{"\x1bOC", kRight}, Entry{"\x1bOD", kLeft},
    Entry{"\x1bOH", kHome}, Entry{"\x1bOF", kEnd},
    Entry{"\x1b[1;%A", kUp}, Entry{"\x1b[1;%B", kDown}, Entry{"\x1b[1;%C", kRight}, Entry{"\x1b[1;%D", kLeft},
    Entry{"\x1b[1;%H", kHome}, Entry{"\x1b[1;%F", kEnd},
    // rxvt: Shift+cursor as CSI a..d, Ctrl+cursor as SS3 a..d.
    Entry{"\x1b[a", kUp, kShift}, Entry{"\x1b[b", kDown, kShift}, Entry{"\x1b[c", kRight, kShift},
    Entry{"\x1b[d", kLeft, kShift},
    Entry{"\x1bOa", kUp, kCtrl}, Entry{"\x1bOb", kDown, kCtrl}, Entry{"\x1bOc", kRight, kCtrl},
    Entry{"\x1bOd", kLeft, kCtrl},
    // The editing keys, VT220 style (1 and 4 on the Linux console, 7 and 8 on rxvt).
    Entry{"\x1b[1~", kHome}, Entry{"\x1b[2~", kInsert}, Entry{"\x1b[3~", kDelete}, Entry{"\x1b[4~", kEnd},
    Entry{"\x1b[5~", kPgUp}, Entry{"\x1b[6~", kPgDn}, Entry{"\x1b[7~", kHome}, Entry{"\x1b[8~", kEnd},
    Entry{"\x1b[1;%~", kHome}, Entry{"\x1b[2;%~", kInsert}, Entry{"\x1b[3;%~", kDelete}, Entry{"\x1b[4;%~", kEnd},
    Entry{"\x1b[5;%~", kPgUp}, Entry{"\x1b[6;%~", kPgDn}, Entry{"\x1b[7;%~", kHome}, Entry{"\x1b[8;%~", kEnd},
    // F1-F4 as SS3 P-S (xterm, VT100), with modifiers as CSI 1;m P or SS3 m P.
    Entry{"\x1bOP", fkey(1)}, Entry{"\x1bOQ", fkey(2)}, Entry{"\x1bOR", fkey(3)}, Entry{"\x1bOS", fkey(4)},
    Entry{"\x1b[1;%P", fkey(1)}, Entry{"\x1b[1;%Q", fkey(2)}, Entry{"\x1b[1;%R", fkey(3)},
    Entry{"\x1b[1;%S", fkey(4)},
    Entry{"\x1bO%P", fkey(1)}, Entry{"\x1bO%Q", fkey(2)}, Entry{"\x1bO%R", fkey(3)}, Entry{"\x1bO%S", fkey(4)},
    // F1-F12 as CSI n~ (VT220, rxvt, xterm), with modifiers.
    Entry{"\x1b[11~", fkey(1)}, Entry{"\x1b[12~", fkey(2)}, Entry{"\x1b[13~", fkey(3)}, Entry{"\x1b[14~", fkey(4)},
    Entry{"\x1b[15~", fkey(5)}, Entry{"\x1b[17~", fkey(6)}, Entry{"\x1b[18~", fkey(7)}, Entry{"\x1b[19~", fkey(8)},
    Entry{"\x1b[20~", fkey(9)}, Entry{"\x1b[21~", fkey(10)}, Entry{"\x1b[23~", kF11}, Entry{"\x1b[24~", kF12},
    Entry{"\x1b[11;%~", fkey(1)}, Entry{"\x1b[12;%~", fkey(2)}, Entry{"\x1b[13;%~", fkey(3)},
    Entry{"\x1b[14;%~", fkey(4)}, Entry{"\x1b[15;%~", fkey(5)}, Entry{"\x1b[17;%~", fkey(6)},
    Entry{"\x1b[18;%~", fkey(7)}, Entry{"\x1b[19;%~", fkey(8)}, Entry{"\x1b[20;%~", fkey(9)},
    Entry{"\x1b[21;%~", fkey(10)}, Entry{"\x1b[23;%~", kF11}, Entry{"\x1b[24;%~", kF12},
    // Shift+F3-F10 on rxvt and the Linux console (VT220 F13-F20).
    Entry{"\x1b[25~", fkey(3), kShift}, Entry{"\x1b[26~", fkey(4), kShift}, Entry{"\x1b[28~", fkey(5), kShift},
    Entry{"\x1b[29~", fkey(6), kShift}, Entry{"\x1b[31~", fkey(7), kShift}, Entry{"\x1b[32~", fkey(8), kShift},
    Entry{"\x1b[33~", fkey(9), kShift}, Entry{"\x1b[34~", fkey(10), kShift},
    // F1-F5 on the Linux console.
    Entry{"\x1b[[A", fkey(1)}, Entry{"\x1b[[B", fkey(2)}, Entry{"\x1b[[C", fkey(3)}, Entry{"\x1b[[D", fkey(4)},
    Entry{"\x1b[[E", fkey(5)},
    // Shift+Tab.
    Entry{"\x1b[Z", kBackTab},
};
// clang-format on

// Matches a complete sequence against one pattern; adds the modifiers it
// carries to `mods`.
bool matches(std::string_view pattern, std::string_view seq, int& mods) {
  std::size_t s = 0;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (s >= seq.size()) return false;
    const char want = pattern[p];
    if (want == '%') {
      int n = 0;
      std::size_t digits = 0;
      while (s < seq.size() && seq[s] >= '0' && seq[s] <= '9' && digits < 3) {
        n = n * 10 + (seq[s] - '0');
        ++s;
        ++digits;
      }
      if (digits == 0 || n < 1 || n > 16) return false;
      mods |= n - 1;
      continue;
    }
    const char got = seq[s++];
    if (want == '~' && p + 1 == pattern.size()) {
      if (got == '^') mods |= kCtrl;
      else if (got == '$') mods |= kShift;
      else if (got == '@') mods |= kCtrl | kShift;
      else if (got != '~') return false;
      continue;
    }
    if (got != want) return false;
  }
  return s == seq.size();
}

std::uint8_t scanFor(const Family& f, int mods) {
  if (mods & (kAlt | kMeta)) return f.alt;
  if (mods & kCtrl) return f.ctrl;
  if (mods & kShift) return f.shift;
  return f.plain;
}

std::optional<Key> lookUp(std::string_view seq) {
  for (const Entry& e : kSequences) {
    int mods = e.mods;
    if (matches(e.bytes, seq, mods)) return Key{0, scanFor(e.key, mods)};
  }
  return std::nullopt;
}

// Alt with a letter or digit: the scan code of that key on the PC.
std::optional<std::uint8_t> altScan(std::uint8_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t kFirst[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  for (std::size_t r = 0; r < 3; ++r) {
    const std::size_t at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  // The punctuation keys around the letters, as the PC numbers them.
  static constexpr std::string_view kMarks = "-=];'`\\,./";
  static constexpr std::uint8_t kMarkScans[] = {130, 131, 27, 39, 40, 41, 43, 51, 52, 53};
  if (const std::size_t at = kMarks.find(static_cast<char>(c)); at != std::string_view::npos) return kMarkScans[at];
  return std::nullopt;
}

// The final byte of a control sequence (ECMA-48).
bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

constexpr std::size_t kLongestSequence = 16;

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, TimePoint now) {
  switch (state_) {
    case State::Ground: ground(byte); break;
    case State::Escape: afterEscape(byte); break;
    case State::Sequence: inSequence(byte); break;
    case State::Utf8: inUtf8(byte); break;
    case State::String: inString(byte); break;
    case State::StringEscape: afterStringEscape(byte); break;
    case State::Mouse: inMouse(byte); break;
  }
  deadline_ = now + kEscDelay;
}

bool KeyDecoder::isSignalKey(std::uint8_t byte) const {
  return (signalKeys_.breakByte && byte == *signalKeys_.breakByte) ||
         (signalKeys_.suspendByte && byte == *signalKeys_.suspendByte);
}

void KeyDecoder::ground(std::uint8_t byte) {
  pending_.clear();
  // Every control byte passes through here, also one that breaks off an
  // open sequence, so the signal keys are never lost inside one.
  if (signalKeys_.breakByte && byte == *signalKeys_.breakByte) {
    break_ = true;
  } else if (signalKeys_.suspendByte && byte == *signalKeys_.suspendByte) {
    suspend_ = true;
  } else if (byte == kEsc) {
    state_ = State::Escape;
    pending_ += static_cast<char>(byte);
  } else if (byte >= 0x80 && byte <= 0x9F) {
    c1Control(byte, false);  // 8-bit controls are never UTF-8 lead bytes
  } else if (byte >= 0x80) {
    // A UTF-8 lead byte; anything else there is invalid and dropped.
    if (byte >= 0xC2 && byte <= 0xDF) utf8Length_ = 2;
    else if (byte >= 0xE0 && byte <= 0xEF) utf8Length_ = 3;
    else if (byte >= 0xF0 && byte <= 0xF4) utf8Length_ = 4;
    else return;
    state_ = State::Utf8;
    pending_ += static_cast<char>(byte);
  } else if (byte == 127 || byte == 8) {
    push(8, scan::kBackspace);  // Backspace: DEL on most terminals, BS on some
  } else if (byte == 13) {
    push(13, scan::kEnter);
  } else if (byte == 9) {
    push(9, scan::kTab);
  } else if (byte == 0) {
    push(0, scan::kCtrlAt);  // Ctrl+@: an extended key on the PC
  } else {
    push(byte, 0);
  }
}

// An 8-bit control (C1), as a byte or as its UTF-8 form. A UTF-8 terminal
// sends keys in 7-bit form only, so these come from replies or noise and are
// never keys: CSI and SS3 are skipped up to their final byte; DCS, SOS, OSC,
// PM and APC open a string; the others (ST alone among them) are dropped.
void KeyDecoder::c1Control(std::uint8_t c1, bool utf8Form) {
  state_ = State::Ground;
  pending_.clear();
  if (c1 == 0x9B || c1 == 0x8F) {
    state_ = State::Sequence;
    discarding_ = true;
    pending_ = c1 == 0x9B ? "\x1b[" : "\x1bO";
  } else if (c1 == 0x90 || c1 == 0x98 || c1 == 0x9D || c1 == 0x9E || c1 == 0x9F) {
    openString(0, utf8Form ? StringForm::Utf8 : StringForm::EightBit);
  }
}

void KeyDecoder::afterEscape(std::uint8_t byte) {
  state_ = State::Ground;
  if (byte == '[' || byte == 'O') {
    state_ = State::Sequence;
    discarding_ = false;
    pending_ += static_cast<char>(byte);
    return;
  }
  // ESC ], P, X, ^ and _ open OSC, DCS, SOS, PM and APC strings. Typed on
  // their own they are Alt keys, which a pause tells apart (see inString).
  if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
    return openString(byte, StringForm::SevenBit);
  }
  if (byte == 13 || byte == 10) return push(0, scan::kEnter);      // Alt+Enter
  if (byte == 127 || byte == 8) return push(0, scan::kBackspace);  // Alt+Backspace
  if (byte == 9) return push(0, scan::kAltTab);
  if (const auto scan = altScan(byte)) return push(0, *scan);
  if (byte >= 0x20 && byte < 0x7F) return;  // Alt with a key the PC gives no code: dropped
  if (byte >= 0xC2 && byte <= 0xF4) {
    // Alt with a character beyond ASCII: the PC gives it no code either, so
    // the whole character goes.
    ground(byte);
    altCharacter_ = true;
    return;
  }
  // Anything else starts a key of its own: the Esc was a lone Esc.
  push(kEsc, scan::kEsc);
  ground(byte);
}

void KeyDecoder::inSequence(std::uint8_t byte) {
  if (byte < 0x20 || byte >= 0x7F) {
    // Broken off by a byte that cannot be part of it: drop what came so far.
    state_ = State::Ground;
    ground(byte);
    return;
  }
  if (discarding_) {
    if (isFinal(byte)) state_ = State::Ground;
    return;
  }
  pending_ += static_cast<char>(byte);
  if (pending_ == "\x1b[M") {
    // An X10 mouse report: three bytes of any value follow.
    state_ = State::Mouse;
    mouseBytesLeft_ = 3;
    return;
  }
  if (const auto key = lookUp(pending_)) {
    state_ = State::Ground;
    keys_.push_back(*key);
    return;
  }
  const bool csi = pending_[1] == '[';
  // The Linux console's F1-F5 are CSI [ and a letter: "[" is not yet final there.
  if (csi && pending_.size() == 3 && byte == '[') return;
  const bool linuxFKey = csi && pending_.size() == 4 && pending_[2] == '[';
  if (linuxFKey || isFinal(byte)) {
    state_ = State::Ground;  // complete, but no key we know: dropped
    return;
  }
  // Still parameter or intermediate bytes. One longer than any key we know
  // is skipped up to its final byte.
  if (pending_.size() >= kLongestSequence) discarding_ = true;
}

void KeyDecoder::inMouse(std::uint8_t byte) {
  if (byte < 0x20) {  // never part of a report: it was broken off
    state_ = State::Ground;
    ground(byte);
    return;
  }
  if (--mouseBytesLeft_ == 0) state_ = State::Ground;
}

void KeyDecoder::openString(std::uint8_t introducer, StringForm form) {
  state_ = State::String;
  stringIntroducer_ = introducer;
  stringForm_ = form;
  stringLength_ = 0;
  afterC2_ = false;
}

// Inside a control string: everything up to its terminator is dropped. BEL,
// ESC \ and the UTF-8 form of ST (C2 9C) end every string; the ST byte 9C
// alone ends only one opened by an 8-bit introducer, since any other may
// carry UTF-8 text, where a 9C byte is part of a character.
// A control byte that cannot be part of it (the quit key among them)
// breaks it off and counts on its own. Past kLongestString bytes it is
// taken for no string at all, and what follows counts again.
void KeyDecoder::inString(std::uint8_t byte) {
  if (byte == 0x07) return endString();
  if (byte == kEsc) {
    state_ = State::StringEscape;
    return;
  }
  if (byte == 0x9C && (stringForm_ == StringForm::EightBit || afterC2_)) {
    return endString();
  }
  if (isSignalKey(byte) || (byte < 0x20 && (byte < 0x08 || byte > 0x0D))) {
    breakString();
    ground(byte);
    return;
  }
  afterC2_ = byte == 0xC2;
  if (++stringLength_ > kLongestString) endString();
}

void KeyDecoder::afterStringEscape(std::uint8_t byte) {
  if (byte == '\\') return endString();  // ST
  // Another escape sequence begins: the string was broken off.
  breakString();
  pending_.assign(1, '\x1b');
  state_ = State::Escape;
  afterEscape(byte);
}

void KeyDecoder::endString() {
  state_ = State::Ground;
  pending_.clear();
}

// A string broken off before its terminator. ESC and its letter with
// nothing behind them were an Alt key typed alone.
void KeyDecoder::breakString() {
  const bool alone = stringLength_ == 0 && stringIntroducer_ != 0;
  const std::uint8_t introducer = stringIntroducer_;
  endString();
  if (!alone) return;
  if (const auto scan = altScan(introducer)) push(0, *scan);
}

void KeyDecoder::inUtf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::Ground;  // a broken character is dropped; this byte is new
    altCharacter_ = false;
    ground(byte);
    return;
  }
  pending_ += static_cast<char>(byte);
  if (pending_.size() < utf8Length_) return;
  state_ = State::Ground;
  const bool alt = std::exchange(altCharacter_, false);
  std::size_t i = 0;
  const auto cp = decodeUtf8(pending_, i);
  if (!cp) return;  // overlong, surrogate or beyond U+10FFFF
  if (*cp >= 0x80 && *cp <= 0x9F) {
    if (alt) push(kEsc, scan::kEsc);  // Esc, then a control: the Esc was a lone Esc
    return c1Control(static_cast<std::uint8_t>(*cp), true);
  }
  if (alt) return;
  if (const auto code = cp437FromUnicode(*cp)) push(*code, 0);
}

void KeyDecoder::resolvePartial() {
  const State was = state_;
  if (was == State::String || was == State::StringEscape) {
    breakString();  // nothing came for a while: a lost terminator, or an Alt key
    return;
  }
  state_ = State::Ground;
  altCharacter_ = false;
  if (was == State::Escape) {
    push(kEsc, scan::kEsc);  // a lone Esc
  } else if (was == State::Sequence && !discarding_ && pending_.size() == 2) {
    push(0, pending_[1] == '[' ? scan::kAltLeftBracket : scan::kAltO);  // Alt+[ and Alt+O look like a sequence start
  }
  pending_.clear();
  discarding_ = false;
}

void KeyDecoder::expire(TimePoint now) {
  if (state_ != State::Ground && now >= deadline_) resolvePartial();
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::deadline() const {
  if (state_ == State::Ground) return std::nullopt;
  return deadline_;
}

std::optional<Key> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::clear() {
  keys_.clear();
  state_ = State::Ground;
  pending_.clear();
  discarding_ = false;
  altCharacter_ = false;
}

}  // namespace kap::vt
