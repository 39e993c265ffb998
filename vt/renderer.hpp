// Turns frames of the 80 x 25 cell grid into the bytes that make a terminal
// show them. Pure: it knows the terminal's vocabulary and what the terminal
// shows right now, and nothing of the operating system.
//
// It relies on the modes the terminal layer sets while the program runs:
// auto-wrap off (DECAWM, ESC[?7l), so that writing the last column never
// moves the cursor to the next row or scrolls.
//
// Sequences it writes (ECMA-48 / xterm):
//   CUP  ESC[r;cH   cursor position       CUU/CUD/CUF/CUB  ESC[nA/B/C/D
//   CHA  ESC[cG     column absolute       VPA  ESC[rd      row absolute
//   CR LF           start of the next row (never from the last row)
//   BS              one cell left
//   ECH  ESC[nX     erase n cells         EL   ESC[K       erase to line end
//   ED   ESC[2J     erase the whole screen
//   SGR  ESC[...m   0 reset, 5/25 blink on/off, 30-37 90-97 40-47 colours,
//                   39/49 default colours, 38;5;n and 48;5;n,
//                   38;2;r;g;b and 48;2;r;g;b
//   DECTCEM ESC[?25h / ESC[?25l   cursor shown / hidden
//   BEL             the beep
// Erasing fills cells with the current background (every terminal in use
// today does: "back colour erase"), so the background is always set before
// an erase.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "host/notice.hpp"
#include "vt/glyphs.hpp"

namespace kap::vt {

enum class ColourMode {
  None,       // NO_COLOR: the terminal's own colours, blink only
  Ansi16,     // the 16 ANSI colours, matched by colour (the terminal's own palette)
  Colour256,  // each PC colour as its nearest entry of the 256-colour cube and greys
  TrueColor,  // the exact palette as 24-bit colours
};

// The richest colour form the terminal declares, from COLORTERM, TERM and
// NO_COLOR as found in the environment (null when unset): 24-bit where
// COLORTERM is "truecolor" or "24bit" or TERM ends in "-direct", 256 colours
// where TERM names them ("xterm-256color", "screen-256color", ...),
// otherwise the 16 ANSI colours; none at all where NO_COLOR is set and not
// empty.
ColourMode colourModeFor(const char* colorterm, const char* term, const char* noColor);
// The same, from this process's environment: the one place that reads it.
ColourMode colourModeFromEnvironment();

// The colour (0xRRGGBB) of a 256-colour entry from 16 to 255, which are
// fixed: the 6 x 6 x 6 cube of levels 0, 95, 135, ..., 255, then the 24
// greys 8, 18, ..., 238. Entries 0 to 15 are the terminal's own palette.
constexpr std::uint32_t rgbOf256(int entry) {
  if (entry >= 232) {
    const auto level = static_cast<std::uint32_t>(8 + 10 * (entry - 232));
    return level << 16 | level << 8 | level;
  }
  const int n = entry - 16;
  auto level = [](int step) { return static_cast<std::uint32_t>(step == 0 ? 0 : 55 + 40 * step); };
  return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
}

// The entry from 16 to 255 nearest to each PC colour: the least squared
// distance over red, green and blue.
inline constexpr std::array<int, 16> kNearest256 = [] {
  std::array<int, 16> nearest{};
  for (std::size_t pc = 0; pc < 16; ++pc) {
    long best = -1;
    for (int entry = 16; entry < 256; ++entry) {
      long d = 0;
      for (int shift : {16, 8, 0}) {
        const long a = static_cast<long>((kPalette[pc] >> shift) & 0xFF);
        const long b = static_cast<long>((rgbOf256(entry) >> shift) & 0xFF);
        d += (a - b) * (a - b);
      }
      if (best < 0 || d < best) {
        best = d;
        nearest[pc] = entry;
      }
    }
  }
  return nearest;
}();

// The ANSI colour index (0..7, red-green-blue order) of PC colours 0..7
// (blue-green-red order). PC 8..15 are the bright versions of the same.
inline constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameters that select a PC colour, e.g. "91" or "38;2;255;85;85".
std::string foregroundParams(int pcColour, ColourMode mode);
std::string backgroundParams(int pcColour, ColourMode mode);

class Renderer {
 public:
  explicit Renderer(ColourMode mode, int termCols = kCols, int termRows = kRows);

  // The terminal's size changed: the next frame repaints everything (or
  // shows the notice while the terminal is smaller than 80 x 24).
  void resize(int termCols, int termRows);
  // The terminal shows something unknown (after a suspend): repaint all.
  void invalidate();
  // Appends the bytes that put the terminal into the program's modes
  // (modes.hpp: auto-wrap off, cursor hidden), when the program starts and
  // when it resumes. The terminal shows something unknown then; the frame
  // that follows repaints all and sets no mode that these bytes set.
  void enter(std::string& out);
  // A beep, sent with the next frame.
  void bell() { bell_ = true; }

  // Appends to out the bytes that turn what the terminal shows into this
  // frame. Nothing is appended when the frame is already shown.
  void render(const Grid& grid, const Cursor& cursor, std::string& out);
  std::string render(const Grid& grid, const Cursor& cursor) {
    std::string out;
    render(grid, cursor, out);
    return out;
  }

  // Appends the bytes that end the run: the cursor placed at the console's
  // cursor and the colours reset. The screen itself is left as it is.
  void leave(const Cursor& cursor, std::string& out);

  // Row 25 lies outside the text window and only ever holds blanks: a
  // terminal of 80 x 24 shows every screen whole, as rows 1 to 24.
  bool fits() const { return cols_ >= kCols && rows_ >= kWindowRows; }
  ColourMode mode() const { return mode_; }

  // What a cell looks like, reduced to what can be seen: a blank shows only
  // its background (its foreground and blink are invisible).
  static constexpr std::int8_t kDefault = -1;  // the terminal's own colour
  static constexpr std::int8_t kAny = -2;      // foreground of a blank
  struct Look {
    std::uint8_t glyph = 32;  // CP437 code; every blank is 32
    std::int8_t fg = kAny;
    std::int8_t bg = kDefault;
    bool blink = false;
    friend constexpr bool operator==(const Look&, const Look&) = default;
  };

  // The pen: the SGR state the terminal is in. Unknown after a repaint
  // begins, when only a reset brings it into a known state.
  struct Pen {
    std::int8_t fg = kDefault;
    std::int8_t bg = kDefault;
    bool blink = false;
    bool known = false;
  };

  // Where the terminal's cursor is. Unknown at a repaint; the column alone
  // is unknown after a glyph went into the terminal's last column
  // (terminals differ there).
  struct Position {
    int row = 1;
    int col = 1;
    bool known = false;
    bool colKnown = true;
  };

  using Shown = std::array<Look, static_cast<std::size_t>(kRows* kCols)>;

 private:
  struct State {
    Pen pen;
    Position at;
  };
  enum class CursorShown { Unknown, No, Yes };

  Look lookOf(const Cell& cell) const;
  void paintDiff(const Shown& target, Shown& shown, State& st, std::string& out) const;
  int paintedRows() const { return rows_ < kRows ? rows_ : kRows; }
  void paintRow(int row, const Look* target, Look* shown, State& st, std::string& out) const;
  void moveTo(State& st, int row, int col, const Look* shownRow, std::string& out) const;
  void applyPen(Pen& pen, const Look& need, std::string& out) const;
  void advance(Position& at, int row, int col) const;
  void showNotice(std::string& out);
  void hideCursor(std::string& out);

  ColourMode mode_;
  int cols_;
  int rows_;
  bool valid_ = false;   // shown_ matches the terminal
  bool notice_ = false;  // the too-small notice is on the terminal
  bool bell_ = false;
  CursorShown cursorShown_ = CursorShown::Unknown;
  State state_;
  Shown shown_{};
  std::array<std::string, 16> fgParams_;
  std::array<std::string, 8> bgParams_;
  // Reused from frame to frame, so that a frame allocates nothing.
  Shown target_{};
  Shown scratchShown_{};
  std::string scratch_;
};

}  // namespace kap::vt
