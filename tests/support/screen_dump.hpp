// Screens as text that reads like the screen, for fixtures and failures.
//
// A dump is 25 rows of glyphs between bars, then 25 rows of colour letters
// (one per cell), then the cursor:
//
//   |████ ... |        R = 0C light red      G = 0A light green
//   ...                M = 0D light magenta  Y = 0E yellow
//   RRRR ...           r = 8C blinking red   y = 8E blinking yellow
//   ...                . = 07 light grey     other attributes as {hh}
//   cursor 18 1 visible
#pragma once

#include <string>

#include "console/screen.hpp"

namespace kap::test {

// The UTF-8 bytes of one character (the glyphs of code page 437 are all in
// the basic plane).
std::string utf8(char32_t c);
std::string glyphUtf8(std::uint8_t code);
std::string dumpScreen(const Grid& grid, const Cursor& cursor);

// Empty when equal; otherwise one line per differing cell (at most a few
// dozen): "at (row, col) expected 'x' 0C got 'y' 0A".
std::string compareDump(const std::string& expected, const std::string& actual);

// The text of one screen row (glyphs as UTF-8), trailing blanks kept.
std::string rowText(const Grid& grid, int row);

}  // namespace kap::test
