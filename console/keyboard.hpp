// What the console needs from a keyboard: a queue of key presses in order,
// and a break request reported apart from that queue.
#pragma once

#include <cstdint>
#include <optional>

namespace kap {

// A key press as the PC keyboard reports it. Character code 0 marks an
// extended key (cursor and function keys), identified by its scan code.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

namespace scan {
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                              kPgDn = 81, kInsert = 82, kDelete = 83, kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
// The keys with a character code and a scan code of their own.
inline constexpr std::uint8_t kEsc = 1, kBackspace = 14, kTab = 15, kEnter = 28;
// Extended keys (character code 0) of key combinations.
inline constexpr std::uint8_t kCtrlAt = 3, kAltO = 24, kAltLeftBracket = 26, kAltTab = 165;
}  // namespace scan

enum class Wait {
  None,           // take a key only if one is queued right now
  ForKey,         // block until a key is queued; a break request does not end the wait
  ForKeyOrBreak,  // block until a key is queued or a break request is recorded
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Takes the oldest queued key. With Wait::None it never blocks. It returns
  // nothing when no key is queued (Wait::None), when a break request ended
  // a Wait::ForKeyOrBreak, or when the input has ended for good (no key can
  // ever come again: the terminal is gone or the input stream is closed).
  virtual std::optional<Key> nextKey(Wait wait) = 0;

  // True once no further key can ever arrive.
  virtual bool inputEnded() const = 0;

  // The break request: set by the keyboard at any moment, cleared by the
  // console when it acts on it.
  virtual bool breakRequested() const = 0;
  virtual void clearBreak() = 0;

  // At a break point: the keyboard may first look at input that arrived
  // meanwhile (a quit key typed behind keys still queued), then reports the
  // break request as breakRequested() does.
  virtual bool pollBreak() { return breakRequested(); }

  // Drops every queued key.
  virtual void discardTypeAhead() = 0;
};

}  // namespace kap
