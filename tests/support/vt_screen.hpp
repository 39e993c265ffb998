// A tiny terminal for tests: replays the bytes the renderer writes into a
// grid of cells, so that a test can see what a real terminal would show.
// It knows exactly the vocabulary the renderer may use and reports
// everything else (an unknown sequence, a control byte, invalid UTF-8, a
// scroll) as an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "vt/renderer.hpp"

namespace kap::test {

struct VtColour {
  enum Kind { Default, Ansi, Indexed, Rgb } kind = Default;
  std::uint32_t value = 0;  // ANSI 0..15, a 256-colour entry, or 0xRRGGBB
  friend bool operator==(const VtColour&, const VtColour&) = default;
};

struct VtCell {
  char32_t ch = U' ';
  VtColour fg, bg;
  bool blink = false;
};

class VtScreen {
 public:
  VtScreen(int cols, int rows);

  void feed(std::string_view bytes);

  const VtCell& at(int r, int c) const { return cells_[static_cast<std::size_t>((r - 1) * cols_ + (c - 1))]; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }

  std::vector<std::string> errors;  // what no renderer output may contain
  int row = 1, col = 1;
  bool cursorVisible = true;
  bool autowrap = true;
  int bells = 0;
  int printed = 0;  // characters written into cells
  int erases = 0;   // ECH, EL and ED sequences
  // Set once a character went into the last column with auto-wrap off:
  // terminals differ in where the cursor then stands (xterm keeps it on the
  // last column, others put it past the end), so only an absolute column
  // (CR, CHA, CUP) may follow.
  bool columnUncertain = false;

 private:
  void print(char32_t c);
  void csi(std::string_view params, char final);
  void sgr(std::string_view params);
  void erase(int fromRow, int fromCol, int toRow, int toCol);
  VtCell& cell(int r, int c) { return cells_[static_cast<std::size_t>((r - 1) * cols_ + (c - 1))]; }

  int cols_, rows_;
  std::vector<VtCell> cells_;
  VtColour fg_, bg_;
  bool blink_ = false;
};

// How the terminal should show a PC colour in a colour mode.
VtColour expectedColour(int pcColour, vt::ColourMode mode);

// Empty when the screen shows the grid (at its top left, with everything
// outside it blank in the terminal's own colours); otherwise the first
// differing cells, "at (row, col) expected ... got ...".
std::string compareWithGrid(const VtScreen& vt, const Grid& grid, vt::ColourMode mode);

}  // namespace kap::test
