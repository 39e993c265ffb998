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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// One screen row (1..25): its glyphs as UTF-8 with the trailing blanks
// kept, the same without them, and its codes as they stand in the cells
// without them.
std::string rowText(const Grid& grid, int row);
std::string trimmedRow(const Grid& grid, int row);
std::string rowCodes(const Grid& grid, int row);
// A row as rowText gives it: the UTF-8 text, then blanks to 80 glyphs.
std::string fullRow(std::string_view utf8);

// Screens recognised where they wait for their key: the main menu (bar,
// title, choices, prompt, hidden cursor under the prompt), the input-error
// screen, and the stop screen as the run leaves it (the blinking closing
// line on row 17, the cursor under it).
bool showsMainMenu(const Grid& grid, const Cursor& cursor);
bool showsInputErrorScreen(const Grid& grid, const Cursor& cursor);
bool showsStopScreen(const Grid& grid, const Cursor& cursor);

// What keeps a screen from being the input-error screen, one line each;
// empty when it is that screen: the 31 glyphs 224 to 254 on row 1, the
// message on row 3 and the prompt on row 6, each line blinking yellow, every
// other cell blank, in clearedIn where that is given (the screen is cleared
// in the colours current at the failure), the cursor hidden at the start of
// row 7. The one test of that screen for every test.
std::string inputErrorScreenFaults(const Grid& grid, const Cursor& cursor,
                                   std::optional<std::uint8_t> clearedIn = std::nullopt);

// tests/fixtures/<name>, and its text (empty when it is missing).
std::string fixturePath(const std::string& name);
std::string readFixture(const std::string& name);

}  // namespace kap::test
