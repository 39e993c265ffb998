// The Windows console's vocabulary as plain data, and the pure rules that
// turn the PC screen and keyboard into it and back: console attributes,
// character cells, the colour table, key events and the blink timing.
//
// No <windows.h> here, so that these rules are tested on every build. The
// numbers are those of the Win32 console API (wincon.h, winuser.h);
// console.cpp checks each of them against the real header and
// copies the cells into CHAR_INFO.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "host/type_ahead.hpp"

namespace kap::win {

// --- Attributes and cells ----------------------------------------------------

// Console attribute bits. The console numbers its 16 colours as the PC
// does (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright), but its bit 7 is
// the bright background, not blink.
namespace attribute {
inline constexpr std::uint16_t kForegroundMask = 0x000F;
inline constexpr std::uint16_t kBackgroundMask = 0x0070;  // blue, green, red
inline constexpr std::uint16_t kBackgroundIntensity = 0x0080;
}  // namespace attribute

// The console attribute that shows a PC attribute byte: the same colours;
// blink is shown by the glyph going off and on (frameCells), never by bit 7.
constexpr std::uint16_t consoleAttributeOf(std::uint8_t pcAttr) {
  return static_cast<std::uint16_t>(pcAttr & (attribute::kForegroundMask | attribute::kBackgroundMask));
}

// One character cell as WriteConsoleOutputW takes it (the layout of
// CHAR_INFO): a UTF-16 code unit and an attribute.
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attributes = 0x07;
  friend constexpr bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};
inline constexpr std::size_t kCells = static_cast<std::size_t>(kRows * kCols);
using ConsoleFrame = std::array<ConsoleCell, kCells>;

// The whole grid as console cells, row by row: each CP437 code as its
// Unicode glyph. With blinkVisible false, blinking cells show a blank in
// their background colour, as the PC's off phase does.
void frameCells(const Grid& grid, bool blinkVisible, ConsoleFrame& out);

// Whether some cell of the grid shows a blinking glyph (a blinking blank
// looks the same in both phases and needs no timer).
bool hasBlinkingGlyph(const Grid& grid);

// The 16 console colours for the PC palette, as COLORREF (0x00BBGGRR).
std::array<std::uint32_t, 16> consoleColourTable();

// --- Blink -------------------------------------------------------------------

// The PC's text blink: 16 frames on and 16 off at the 70 Hz of its 80 x 25
// text mode, about 229 ms each.
inline constexpr std::chrono::milliseconds kBlinkPhase{229};

// Whether blinking glyphs are on, `elapsed` after the blink clock started
// (it starts with the glyphs on), and how long until that changes.
bool blinkVisibleAt(std::chrono::steady_clock::duration elapsed);
std::chrono::steady_clock::duration untilBlinkChange(std::chrono::steady_clock::duration elapsed);

// --- Drawing and waiting -------------------------------------------------------

// The window: its top-left cell in the console's buffer and its size.
struct WindowArea {
  int left = 0, top = 0;
  int cols = 0, rows = 0;
  friend constexpr bool operator==(const WindowArea&, const WindowArea&) = default;
};
// Row 25 lies outside the text window and only ever holds blanks: a window
// of 80 x 24 shows every screen whole, as rows 1 to 24.
constexpr bool fitsGrid(const WindowArea& w) { return w.cols >= kCols && w.rows >= kWindowRows; }

// What the console shows, as the layer last drew it.
struct Shown {
  enum class What { Unknown, Frame, Notice };
  What what = What::Unknown;
  WindowArea window{};
  Grid grid{};
  Cursor cursor{};
  bool blinkVisible = true;
};

enum class DrawStep {
  Nothing,         // the console shows this already
  Notice,          // the window is too small: the notice, once per window size
  Frame,           // the frame, into the window shown before
  FrameAndBlanks,  // the frame, and blanks beside and below it: a new window
};

// What to do to make the console show this frame in this window. At the end
// of the run (finalFrame) the frame goes into even a window too small for
// it: the console's buffer keeps it.
DrawStep nextDrawStep(const Shown& shown, const WindowArea& window, const Grid& grid, const Cursor& cursor,
                      bool blinkVisible, bool finalFrame);

// How long a key wait may sleep without input: without end (nullopt)
// unless some glyph blinks (until its next change) or the window is too
// small (a short while, to look at its size again: a console reports a
// change of its buffer, but not always one of its window).
inline constexpr std::chrono::milliseconds kSizePoll{200};
std::optional<std::chrono::milliseconds> keyWaitTimeout(bool fits, bool blinking,
                                                        std::chrono::steady_clock::duration elapsed);

// --- Keys --------------------------------------------------------------------

// Virtual-key codes that matter here.
namespace vk {
inline constexpr std::uint16_t kCancel = 0x03, kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kMenu = 0x12, kEscape = 0x1B,
                               kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                               kRight = 0x27, kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF12 = 0x7B;
}  // namespace vk

// dwControlKeyState bits.
namespace keystate {
inline constexpr std::uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004, kLeftCtrl = 0x0008,
                               kShift = 0x0010, kEnhanced = 0x0100;
}  // namespace keystate

// The fields of a KEY_EVENT_RECORD.
struct KeyEvent {
  bool down = true;
  std::uint16_t repeat = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t unicodeChar = 0;
  std::uint32_t controlKeys = 0;
};

// What one key event means to the program.
struct KeyInput {
  enum class Kind { Nothing, Key, Break };
  Kind kind = Kind::Nothing;
  Key key{};
  int count = 0;  // how many times the key was pressed (auto-repeat)
  friend constexpr bool operator==(const KeyInput&, const KeyInput&) = default;
};

// A key event as the PC keyboard gives it: the character code and scan
// code, code 0 and the PC's extended code for cursor, editing and function
// keys (by virtual-key code), Alt with a key as the PC codes it, other
// characters from their Unicode value to CP437 (one without a CP437 glyph
// gives nothing). Ctrl+Break (VK_CANCEL with Ctrl, without Shift or Alt)
// is the break request. Key releases give nothing, except the release of
// Alt that completes an Alt+numpad character.
KeyInput keyInputOf(const KeyEvent& event);

// --- Type-ahead ----------------------------------------------------------------

// A key event into the type-ahead (host/type_ahead.hpp): a key as often as
// it was pressed, the break in its place behind the keys before it.
void queueInput(const KeyInput& input, host::TypeAhead& typeAhead);

// How many of the console's input records, looked at without taking them
// (these are what they mean), to take now: as many as the type-ahead has
// room for, the rest left in the console's input buffer until the program
// catches up; every one while the keys are held, so that a break behind
// them is seen. A record that alone gives more keys than the type-ahead
// can ever hold is taken once it is empty (the repeats past the limit go),
// so that it never blocks the input.
std::size_t recordsThatFit(std::span<const KeyInput> records, const host::TypeAhead& typeAhead);

}  // namespace kap::win
