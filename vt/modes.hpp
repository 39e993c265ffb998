// The terminal's modes and the sequences that change them, named once for
// entering, resuming, leaving, the emergency restore and the renderer.
//
// Pure: the bytes only. The termios side of raw mode is in raw_mode.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kap::vt {

// Control Sequence Introducer, the start of every sequence below.
inline constexpr std::string_view kCsi = "\x1b[";

// DECAWM off: writing the last column never moves the cursor to the next
// row or scrolls. On again: the terminal's default.
inline constexpr std::string_view kAutoWrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutoWrapOn = "\x1b[?7h";
// DECTCEM: the cursor hidden, or shown.
inline constexpr std::string_view kCursorHidden = "\x1b[?25l";
inline constexpr std::string_view kCursorShown = "\x1b[?25h";
// SGR 0: every colour and attribute back to the terminal's own.
inline constexpr std::string_view kSgrReset = "\x1b[0m";
// CUP with no parameters: the cursor to the top left cell.
inline constexpr std::string_view kCursorHome = "\x1b[H";
// ED 2: the whole screen erased (in the current background).
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
// EL 0: from the cursor to the end of its line erased.
inline constexpr std::string_view kEraseToLineEnd = "\x1b[K";

// A mode the program sets while it runs, with the sequence that undoes it.
struct ModeChange {
  std::string_view set;
  std::string_view undo;
};

// What entering (and resuming after a stop) writes, in this order; leaving
// undoes it in the reverse order.
inline constexpr std::array<ModeChange, 2> kModeChanges = {{
    {kAutoWrapOff, kAutoWrapOn},
    {kCursorHidden, kCursorShown},
}};

// A fixed string, for bytes that must exist before anything can run (the
// emergency path of signal handlers writes it with one write()).
struct FixedBytes {
  char bytes[64] = {};
  std::size_t size = 0;
  constexpr void append(std::string_view s) {
    for (char c : s) bytes[size++] = c;
  }
  constexpr std::string_view view() const { return {bytes, size}; }
};

// The bytes of entering: every mode change set.
inline constexpr FixedBytes kEnterSequence = [] {
  FixedBytes b;
  for (const ModeChange& m : kModeChanges) b.append(m.set);
  return b;
}();

// The bytes of leaving: every mode change undone in the reverse order
// (ESC[?25h cursor shown, ESC[?7h auto-wrap on).
inline constexpr FixedBytes kLeaveSequence = [] {
  FixedBytes b;
  for (std::size_t i = kModeChanges.size(); i-- > 0;) b.append(kModeChanges[i].undo);
  return b;
}();

// The emergency restore after a fatal signal or std::terminate: the colours
// reset (ESC[0m), then the leave sequence. The screen and the cursor's place
// are left as they are.
inline constexpr FixedBytes kEmergencyRestore = [] {
  FixedBytes b;
  b.append(kSgrReset);
  b.append(kLeaveSequence.view());
  return b;
}();

}  // namespace kap::vt
