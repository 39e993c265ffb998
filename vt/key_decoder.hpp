// Turns the bytes a terminal sends for key presses into PC keys: a
// character code, or code 0 with the PC scan code of an extended key.
//
// Pure: the time is handed in, so that a lone Esc (delivered once no
// further byte follows within kEscDelay) can be tested without waiting.
// Escape sequences of xterm, VT220, rxvt and the Linux console are looked
// up in one table (key_decoder.cpp); unknown or malformed sequences and
// invalid UTF-8 are dropped whole. So is everything else a terminal sends
// of itself: replies and reports in CSI sequences (7-bit ESC [ and 8-bit
// CSI, as a byte or in UTF-8), control strings (OSC, DCS, SOS, PM, APC) up
// to their terminator, X10 mouse reports. ESC and ], P, X, ^ or _ with
// nothing behind it within kEscDelay is the Alt key it looks like. A typed UTF-8 character becomes its
// CP437 code, or is dropped when code page 437 has none.
//
// The terminal's own signal keys arrive as plain bytes (the terminal runs
// with ISIG off): the quit key is the break combination and the suspend key
// asks for a suspend. Neither ever becomes a key.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "console/keyboard.hpp"

namespace kap::vt {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // How long a lone Esc (or an unfinished sequence) waits for more bytes.
  // A terminal sends the bytes of one key's sequence in one write, so they
  // arrive together even over ssh, where a link may still split them by a
  // few milliseconds; no one types Esc and then another key within 35 ms.
  // Short enough that a lone Esc feels instant (well under the 100 ms a
  // person notices), long enough that a split sequence stays one key.
  static constexpr std::chrono::milliseconds kEscDelay{35};

  // The bytes of the terminal's quit key (VQUIT, Ctrl+\ by default) and
  // suspend key (VSUSP, Ctrl+Z); none when the terminal has them disabled
  // or the input is no terminal.
  struct SignalKeys {
    std::optional<std::uint8_t> breakByte;
    std::optional<std::uint8_t> suspendByte;
  };
  KeyDecoder() = default;
  explicit KeyDecoder(SignalKeys signalKeys) : signalKeys_(signalKeys) {}

  void feed(std::uint8_t byte, TimePoint now);
  // Resolves an unfinished sequence whose deadline has passed by `now`.
  void expire(TimePoint now);
  // The input has ended: an unfinished sequence is resolved at once.
  void finish() { resolvePartial(); }
  // When expire() has something to do; nothing while no sequence is open.
  std::optional<TimePoint> deadline() const;

  // At most how many keys the open sequence may still give besides one for
  // each byte that follows (an Esc and an Alt key that the next byte breaks
  // off: "ESC ] ESC" and a control byte give three keys); none while no
  // sequence is open. A caller with room for n keys reads at most
  // n - keysOpen() bytes.
  std::size_t keysOpen() const { return state_ == State::Ground ? 0 : 2; }

  // The keys decoded so far, oldest first. The caller moves them to its
  // type-ahead after every byte: the decoder keeps no queue of its own.
  std::optional<Key> take();
  bool hasKey() const { return !keys_.empty(); }

  // Whether the quit key / the suspend key came since the last call; clears it.
  bool takeBreak() { return std::exchange(break_, false); }
  bool takeSuspend() { return std::exchange(suspend_, false); }
  // Drops every decoded key and any unfinished sequence.
  void clear();

  // The longest control string (OSC, DCS, SOS, PM, APC) dropped as one.
  // Past it the string is taken for no string, and what follows counts again.
  static constexpr std::size_t kLongestString = 4096;

 private:
  enum class State { Ground, Escape, Sequence, Utf8, String, StringEscape, Mouse };
  // How a control string was opened: by ESC and a letter, by an 8-bit
  // control byte, or by that control's UTF-8 form.
  enum class StringForm { SevenBit, EightBit, Utf8 };

  void ground(std::uint8_t byte);
  void c1Control(std::uint8_t c1, bool utf8Form);
  void afterEscape(std::uint8_t byte);
  void inSequence(std::uint8_t byte);
  void inUtf8(std::uint8_t byte);
  void inMouse(std::uint8_t byte);
  void openString(std::uint8_t introducer, StringForm form);
  void inString(std::uint8_t byte);
  void afterStringEscape(std::uint8_t byte);
  void endString();
  void breakString();
  bool isSignalKey(std::uint8_t byte) const;
  void resolvePartial();
  void push(std::uint8_t code, std::uint8_t scan) { keys_.push_back(Key{code, scan}); }

  SignalKeys signalKeys_;
  bool break_ = false;
  bool suspend_ = false;
  State state_ = State::Ground;
  std::string pending_;  // the bytes of the open sequence or character
  std::size_t utf8Length_ = 0;
  bool discarding_ = false;    // an overlong sequence: skip to its final byte
  bool altCharacter_ = false;  // the open UTF-8 character came after an Esc
  std::size_t mouseBytesLeft_ = 0;
  std::uint8_t stringIntroducer_ = 0;  // the letter after ESC, or 0 for an 8-bit one
  StringForm stringForm_ = StringForm::SevenBit;
  std::size_t stringLength_ = 0;
  bool afterC2_ = false;  // the last byte of the string was C2
  TimePoint deadline_{};
  std::deque<Key> keys_;
};

}  // namespace kap::vt
