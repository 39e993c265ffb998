// The renderer: the bytes of every frame, replayed on a small terminal
// model, must show exactly that frame; and no more is written than changed.
#include "vt/renderer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "tests/support/vt_screen.hpp"
#include "vt/modes.hpp"

namespace kap::vt {
namespace {

using test::compareWithGrid;
using test::VtScreen;

Grid blankGrid(std::uint8_t attr) {
  Grid g;
  for (auto& row : g) row.fill(Cell{32, attr});
  return g;
}

// Writes CP437 codes into a row from a column on.
void put(Grid& g, int row, int col, std::string_view codes, std::uint8_t attr) {
  for (char c : codes) {
    g[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = Cell{static_cast<std::uint8_t>(c), attr};
    ++col;
  }
}

// A screen in the manner of the program's: bars, texts, one blinking line.
Grid bannerScreen() {
  Grid g = blankGrid(0x0C);
  put(g, 1, 1, std::string(75, static_cast<char>(219)), 0x0C);
  put(g, 5, 6, "K A P T O R I N A", 0x0C);
  put(g, 12, 4, "Door: Yko Vorkasn", 0x0C);
  put(g, 15, 1, std::string(75, static_cast<char>(219)), 0x0C);
  put(g, 17, 5, "PROGRAMMA GESTOPT", 0x8C);
  return g;
}

Grid menuScreen() {
  Grid g = blankGrid(0x0A);
  put(g, 1, 1, std::string(75, static_cast<char>(254)), 0x0A);
  put(g, 3, 18, "H O O F D M E N U", 0x0A);
  put(g, 5, 18, "1 - Weerstanden", 0x0A);
  put(g, 7, 18, "2 - Condensatoren", 0x0A);
  put(g, 9, 18, "3 - Spoelen", 0x0A);
  put(g, 11, 18, "9 - Stoppen", 0x0A);
  put(g, 13, 1, std::string(75, static_cast<char>(254)), 0x0A);
  put(g, 14, 1, "uw keuze ?", 0x0A);
  return g;
}

// Every code in every colour combination, blinking and not.
Grid allCodesScreen() {
  Grid g;
  for (int i = 0; i < kRows * kCols; ++i) {
    g[static_cast<std::size_t>(i / kCols)][static_cast<std::size_t>(i % kCols)] =
        Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7) % 256)};
  }
  return g;
}

Grid randomScreen(std::mt19937& rng, const Grid& from, int changes) {
  Grid g = from;
  std::uniform_int_distribution<int> rowOf(0, kRows - 1), colOf(0, kCols - 1), byte(0, 255), len(1, 30);
  const std::uint8_t attrs[] = {0x0C, 0x0A, 0x8C, 0x0E, 0x07, 0x1F, 0x4E};
  for (int i = 0; i < changes; ++i) {
    const int r = rowOf(rng);
    const int c = colOf(rng);
    const int n = std::min(len(rng), kCols - c);
    const std::uint8_t attr = attrs[static_cast<std::size_t>(byte(rng)) % std::size(attrs)];
    const bool blanks = byte(rng) < 90;
    for (int k = 0; k < n; ++k) {
      g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c + k)] =
          Cell{blanks ? std::uint8_t{32} : static_cast<std::uint8_t>(byte(rng)), attr};
    }
  }
  return g;
}

// A terminal in the modes the terminal layer sets while the program runs:
// auto-wrap off.
VtScreen programTerminal(int cols = kCols, int rows = kRows) {
  VtScreen vt(cols, rows);
  vt.feed("\x1b[?7l");
  return vt;
}

struct TermSetup {
  ColourMode mode;
  int cols, rows;
};

class Replay : public ::testing::TestWithParam<TermSetup> {};

// Every frame of a long sequence, on a terminal of each size and colour
// mode, is shown exactly, with no stray byte and no scroll.
TEST_P(Replay, EveryFrameIsShownExactly) {
  const TermSetup s = GetParam();
  Renderer r(s.mode, s.cols, s.rows);
  VtScreen vt = programTerminal(s.cols, s.rows);
  // Whatever was on the terminal before the first frame must go, its
  // colours and blink included.
  vt.feed("\x1b[5;31;44m");
  for (int row = 1; row <= s.rows; ++row) vt.feed("\x1b[" + std::to_string(row) + "Hold contents of the terminal");

  std::mt19937 rng(1234);
  std::vector<Grid> frames = {bannerScreen(), menuScreen(), allCodesScreen(), blankGrid(0x0A), bannerScreen()};
  for (int i = 0; i < 40; ++i) frames.push_back(randomScreen(rng, frames.back(), i % 5 == 0 ? 60 : 3));
  frames.push_back(menuScreen());

  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The console's cursor stays in the text window, rows 1 to 24.
    const Cursor cursor{static_cast<int>(1 + i % kWindowRows), static_cast<int>(1 + (i * 13) % kCols), i % 3 == 0};
    vt.feed(r.render(frames[i], cursor));
    ASSERT_TRUE(vt.errors.empty()) << "frame " << i << ": " << vt.errors.front();
    ASSERT_EQ(compareWithGrid(vt, frames[i], s.mode), "") << "frame " << i;
    ASSERT_EQ(vt.cursorVisible, cursor.visible) << "frame " << i;
    if (cursor.visible) {
      ASSERT_EQ(vt.row, cursor.row) << "frame " << i;
      ASSERT_EQ(vt.col, cursor.col) << "frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Replay,
                         ::testing::Values(TermSetup{ColourMode::Ansi16, 80, 25},
                                           TermSetup{ColourMode::TrueColor, 80, 25},
                                           TermSetup{ColourMode::None, 80, 25}, TermSetup{ColourMode::Ansi16, 100, 30},
                                           TermSetup{ColourMode::TrueColor, 81, 26},
                                           TermSetup{ColourMode::Colour256, 80, 25},
                                           // Rows 1 to 24 alone: row 25 only ever holds blanks.
                                           TermSetup{ColourMode::Ansi16, 80, 24}));

TEST(Renderer, UnchangedFrameWritesNothing) {
  for (const bool visible : {false, true}) {
    Renderer r(ColourMode::Ansi16);
    const Cursor cursor{18, 1, visible};
    EXPECT_FALSE(r.render(bannerScreen(), cursor).empty());
    EXPECT_EQ(r.render(bannerScreen(), cursor), "");
    r.render(menuScreen(), cursor);
    EXPECT_EQ(r.render(menuScreen(), cursor), "") << "visible " << visible;
  }
}

TEST(Renderer, SmallChangeWritesOnlyThatChange) {
  Renderer r(ColourMode::TrueColor);
  VtScreen vt = programTerminal();
  Grid g = menuScreen();
  vt.feed(r.render(g, Cursor{}));

  struct Change {
    int row, col;
    std::uint8_t glyph, attr;
  };
  for (const Change ch : {Change{20, 10, '7', 0x0A}, Change{20, 11, '.', 0x0A}, Change{3, 18, 'X', 0x0E},
                          Change{25, 80, 'Z', 0x8C}, Change{1, 1, 32, 0x0A}}) {
    g[static_cast<std::size_t>(ch.row - 1)][static_cast<std::size_t>(ch.col - 1)] = Cell{ch.glyph, ch.attr};
    const int printedBefore = vt.printed;
    const std::string bytes = r.render(g, Cursor{});
    vt.feed(bytes);
    EXPECT_EQ(vt.printed - printedBefore, 1) << "at " << ch.row << "," << ch.col;
    EXPECT_LE(bytes.size(), 40u) << "at " << ch.row << "," << ch.col;
    EXPECT_EQ(compareWithGrid(vt, g, ColourMode::TrueColor), "");
  }
}

// Typing a digit while the cursor stands at the input position writes
// that digit where the cursor already is, then the space in the same
// colours that the cursor's new cell carries, and one step back: no
// colour change and no cursor position.
TEST(Renderer, EchoAtTheCursorIsThreeBytes) {
  Renderer r(ColourMode::Ansi16);
  Grid g = menuScreen();
  r.render(g, Cursor{20, 5, true});
  g[19][4] = Cell{'3', 0x0A};
  EXPECT_EQ(r.render(g, Cursor{20, 6, true}), "3 \b");
}

// The bytes that stand for cells are glyphs, never control characters.
TEST(Renderer, NoCellIsWrittenAsAControlCharacter) {
  for (const ColourMode mode : {ColourMode::None, ColourMode::Ansi16, ColourMode::Colour256, ColourMode::TrueColor}) {
    Renderer r(mode);
    const std::string bytes = r.render(allCodesScreen(), Cursor{});
    std::string text;  // the bytes outside our own control sequences
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1b') {
        ASSERT_EQ(bytes[i + 1], '[');
        i += 2;
        while (static_cast<unsigned char>(bytes[i]) < 0x40) ++i;
        continue;
      }
      text += bytes[i];
    }
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 || c == '\r' || c == '\n' || c == '\b') << "byte " << int{b};
      EXPECT_NE(b, 0x7F);
    }
    VtScreen vt = programTerminal();
    vt.feed(bytes);
    EXPECT_TRUE(vt.errors.empty());
    int nonBlank = 0;
    for (const auto& row : allCodesScreen()) {
      for (const Cell& c : row) nonBlank += kCp437Glyph[c.glyph] != U' ';
    }
    EXPECT_LE(vt.printed, nonBlank + 2 * kCols) << "a cell written as more than one character";
  }
}

TEST(Renderer, PcColoursMapToAnsiColoursByColour) {
  // PC order is blue-green-red, ANSI order red-green-blue; 8-15 are the bright ones.
  const std::string fg[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                              "90", "94", "92", "96", "91", "95", "93", "97"};
  const std::string bg[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(foregroundParams(pc, ColourMode::Ansi16), fg[pc]) << "PC " << pc;
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(backgroundParams(pc, ColourMode::Ansi16), bg[pc]) << "PC " << pc;
  EXPECT_EQ(foregroundParams(6, ColourMode::TrueColor), "38;2;170;85;0");  // brown, not dark yellow
  EXPECT_EQ(foregroundParams(12, ColourMode::TrueColor), "38;2;255;85;85");
  EXPECT_EQ(backgroundParams(1, ColourMode::TrueColor), "48;2;0;0;170");
}

TEST(Renderer, ColourModeFromTheEnvironment) {
  struct Case {
    const char* colorterm;
    const char* term;
    const char* noColor;
    ColourMode mode;
  };
  for (const Case c :
       {Case{nullptr, nullptr, nullptr, ColourMode::Ansi16}, Case{nullptr, "xterm", nullptr, ColourMode::Ansi16},
        Case{"truecolor", "xterm", nullptr, ColourMode::TrueColor},
        Case{"24bit", nullptr, nullptr, ColourMode::TrueColor}, Case{"yes", "vt100", nullptr, ColourMode::Ansi16},
        Case{nullptr, "xterm-direct", nullptr, ColourMode::TrueColor},
        Case{nullptr, "xterm-256color", nullptr, ColourMode::Colour256},
        Case{nullptr, "tmux-256color", nullptr, ColourMode::Colour256},
        Case{nullptr, "screen-256color", nullptr, ColourMode::Colour256},
        Case{nullptr, "rxvt-unicode-256color", nullptr, ColourMode::Colour256},
        Case{"truecolor", "xterm-256color", nullptr, ColourMode::TrueColor},
        Case{"truecolor", nullptr, "1", ColourMode::None}, Case{nullptr, "xterm-256color", "1", ColourMode::None},
        Case{"truecolor", nullptr, "", ColourMode::TrueColor}, Case{nullptr, nullptr, "yes", ColourMode::None}}) {
    EXPECT_EQ(colourModeFor(c.colorterm, c.term, c.noColor), c.mode)
        << (c.colorterm ? c.colorterm : "unset") << " / " << (c.term ? c.term : "unset") << " / "
        << (c.noColor ? c.noColor : "unset");
  }
}

// xterm's 256 colours beyond the first 16: the cube, then the greys.
TEST(Renderer, TheFixed256ColourEntries) {
  EXPECT_EQ(rgbOf256(16), 0x000000u);
  EXPECT_EQ(rgbOf256(17), 0x00005Fu);
  EXPECT_EQ(rgbOf256(203), 0xFF5F5Fu);
  EXPECT_EQ(rgbOf256(231), 0xFFFFFFu);
  EXPECT_EQ(rgbOf256(232), 0x080808u);
  EXPECT_EQ(rgbOf256(255), 0xEEEEEEu);
}

TEST(Renderer, EachPcColourAsItsNearest256ColourEntry) {
  const std::array<int, 16> expected = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (std::size_t pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(kNearest256[pc], expected[pc]) << "PC " << pc;
    for (int shift : {16, 8, 0}) {
      const int want = static_cast<int>((kPalette[pc] >> shift) & 0xFF);
      const int got = static_cast<int>((rgbOf256(kNearest256[pc]) >> shift) & 0xFF);
      EXPECT_LE(std::abs(want - got), 10) << "PC " << pc << ", channel at bit " << shift;
    }
  }
  EXPECT_EQ(foregroundParams(12, ColourMode::Colour256), "38;5;203");
  EXPECT_EQ(backgroundParams(0, ColourMode::Colour256), "48;5;16");
}

TEST(Renderer, NoColourModeSendsBlinkButNoColour) {
  Renderer r(ColourMode::None);
  VtScreen vt = programTerminal();
  vt.feed(r.render(bannerScreen(), Cursor{}));
  EXPECT_EQ(compareWithGrid(vt, bannerScreen(), ColourMode::None), "");
  EXPECT_TRUE(vt.at(17, 5).blink);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      ASSERT_EQ(vt.at(row, col).fg, test::VtColour{});
      ASSERT_EQ(vt.at(row, col).bg, test::VtColour{});
    }
  }
}

TEST(Renderer, EveryCellGetsExplicitColoursBlackIncluded) {
  Renderer r(ColourMode::Ansi16);
  VtScreen vt = programTerminal();
  vt.feed(r.render(blankGrid(0x07), Cursor{}));
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) ASSERT_EQ(vt.at(row, col).bg, (test::VtColour{test::VtColour::Ansi, 0}));
  }
}

TEST(Renderer, TheNoticeIsForFewerThan80ColumnsOr24Rows) {
  struct Case {
    int cols, rows;
    bool fits;
  };
  for (const Case c : {Case{80, 25, true}, Case{80, 24, true}, Case{120, 24, true}, Case{80, 23, false},
                       Case{79, 24, false}, Case{79, 25, false}}) {
    EXPECT_EQ(Renderer(ColourMode::Ansi16, c.cols, c.rows).fits(), c.fits) << c.cols << " x " << c.rows;
  }
}

TEST(Renderer, TooSmallShowsTheNoticeAndRepaintsWhenItFitsAgain) {
  Renderer r(ColourMode::Ansi16, 60, 20);
  VtScreen small = programTerminal(60, 20);
  small.feed(r.render(menuScreen(), Cursor{}));
  EXPECT_TRUE(small.errors.empty());
  std::string firstRow;
  for (int c = 1; c <= 60; ++c) firstRow += small.at(1, c).ch < 0x80 ? static_cast<char>(small.at(1, c).ch) : '#';
  EXPECT_EQ(firstRow.substr(0, 28), "Maak het venster minstens 80");
  EXPECT_EQ(r.render(bannerScreen(), Cursor{}), "") << "the notice is not written again";

  r.resize(30, 10);  // the notice wraps in a narrow window
  VtScreen narrow = programTerminal(30, 10);
  narrow.feed(r.render(bannerScreen(), Cursor{}));
  EXPECT_TRUE(narrow.errors.empty());
  EXPECT_EQ(narrow.at(2, 1).ch, U'8');

  r.resize(80, 25);
  VtScreen fits = programTerminal();
  fits.feed(r.render(bannerScreen(), Cursor{}));
  EXPECT_EQ(compareWithGrid(fits, bannerScreen(), ColourMode::Ansi16), "");
}

// Terminals that draw the cursor in its cell's colours show it in the
// console's colour for that cell, not in what the cell last had.
TEST(Renderer, TheCursorsCellCarriesTheConsolesColourWhileTheCursorIsVisible) {
  for (const ColourMode mode : {ColourMode::Ansi16, ColourMode::Colour256, ColourMode::TrueColor}) {
    Renderer r(mode);
    VtScreen vt = programTerminal();
    Grid g = blankGrid(0x0A);
    put(g, 7, 1, "R ? ", 0x0E);  // written last before the cursor, in yellow
    vt.feed(r.render(g, Cursor{7, 5, true}));
    EXPECT_EQ(vt.at(7, 5).ch, U' ');
    EXPECT_EQ(vt.at(7, 5).fg, test::expectedColour(10, mode)) << "light green under the cursor";
    EXPECT_EQ(vt.at(7, 5).bg, test::expectedColour(0, mode));
    put(g, 7, 5, "1", 0x0A);  // typed: the cursor moves on
    vt.feed(r.render(g, Cursor{7, 6, true}));
    EXPECT_EQ(vt.at(7, 6).fg, test::expectedColour(10, mode));
    vt.feed(r.render(g, Cursor{8, 1, false}));  // hidden again: nothing of it is left
    EXPECT_EQ(compareWithGrid(vt, g, mode), "");
    EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
  }
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Entering writes the modes, and the first frame after it (at the start,
// and again after a resume) paints everything without setting one again.
TEST(Renderer, EnteringAndTheFirstFrameSetEachModeOnce) {
  Renderer r(ColourMode::Ansi16);
  VtScreen vt(kCols, kRows);
  for (const Cursor cursor : {Cursor{1, 1, false}, Cursor{7, 5, true}}) {
    std::string out;
    r.enter(out);
    EXPECT_TRUE(out.starts_with(kEnterSequence.view()));
    r.render(menuScreen(), cursor, out);
    vt.feed(out);
    EXPECT_EQ(occurrences(out, kAutoWrapOff), 1u);
    EXPECT_EQ(occurrences(out, kCursorHidden), 1u);
    EXPECT_EQ(occurrences(out, kCursorShown), cursor.visible ? 1u : 0u);
    EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
    EXPECT_EQ(compareWithGrid(vt, menuScreen(), ColourMode::Ansi16), "");
    EXPECT_EQ(vt.cursorVisible, cursor.visible);
  }
}

TEST(Renderer, BellGoesWithTheNextFrameOnce) {
  Renderer r(ColourMode::Ansi16);
  r.render(menuScreen(), Cursor{});
  r.bell();
  VtScreen vt = programTerminal();
  vt.feed(r.render(menuScreen(), Cursor{}));
  vt.feed(r.render(menuScreen(), Cursor{}));
  EXPECT_EQ(vt.bells, 1);
}

TEST(Renderer, LeavePutsTheCursorAtTheConsoleCursorAndResetsColours) {
  Renderer r(ColourMode::TrueColor);
  VtScreen vt = programTerminal();
  vt.feed(r.render(bannerScreen(), Cursor{18, 1, false}));
  std::string out;
  r.leave(Cursor{18, 1, true}, out);
  vt.feed(out);
  EXPECT_EQ(vt.row, 18);
  EXPECT_EQ(vt.col, 1);
  EXPECT_TRUE(out.ends_with("\x1b[0m"));
  EXPECT_EQ(compareWithGrid(vt, bannerScreen(), ColourMode::TrueColor), "") << "the last screen stays";
}

}  // namespace
}  // namespace kap::vt
