// The screen model and the writing rules: line rule, wrapping, scrolling,
// the pending line advance, control codes, colours, keys and the points at
// which a break request ends the run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/number_format.hpp"
#include "console/number_input.hpp"
#include "tests/console/console_fixture.hpp"

namespace kap::test {
namespace {

// --- Start state and clearScreen -----------------------------------------

TEST_F(ConsoleTest, StartStateKeepsTypeAheadAndHidesTheCursor) {
  // The fixture has already started the console once. The key and the colour come before a second
  // start, which has to reset the colour and keep the key.
  keys.type("q");
  con.setColor(12, 3);
  con.startConsole();
  EXPECT_EQ(con.attribute(), 0x07);
  EXPECT_FALSE(con.cursorVisible());
  EXPECT_EQ(con.readKey(), "q");  // typed before the start, still pending
}

// The clear has to reach row 25 as well, which lies below the 24 rows that scroll. Foreground 12
// on background 0 gives attribute 0x0C.
TEST_F(ConsoleTest, ClearScreenBlanksAll25RowsInTheCurrentAttribute) {
  con.printText("something");
  con.setColor(12, 0);
  con.clearScreen();
  for (int r = 1; r <= kRows; ++r) EXPECT_TRUE(rowBlank(grid(), r, 0x0C)) << "row " << r;
  EXPECT_EQ(cursor(), (Cursor{1, 1, false}));
}

// --- The line rule -------------------------------------------------------

struct LineRuleCase {
  const char* name;
  // moveTo writes startCol - 1 dots, so the dots also show whether the text left its starting row
  // alone.
  int startCol;            // on row 5, reached with dots
  int length;              // a text of letters
  int firstRow, firstCol;  // where its first code lands
  int endRow, endCol;      // the cursor afterwards
};

// A text of at most 80 codes that does not fit in the rest of the row starts on the next row,
// while a longer one starts where the cursor is and wraps. At column 62 there are 19 cells left,
// so 19 codes stay; at column 63 there are 18, so they move. From column 10, 100 codes put 71 on
// row 5 and 29 on row 6, which leaves the cursor at column 30.
TEST_F(ConsoleTest, LineRule) {
  const LineRuleCase cases[] = {
      {"63 codes after a bar of 75", 76, 63, 6, 1, 6, 64},
      {"one space after a bar", 76, 1, 5, 76, 5, 77},
      {"two spaces after a bar", 76, 2, 5, 76, 5, 78},
      {"exactly the remaining 5 codes", 76, 5, 5, 76, 6, 1},
      {"6 codes do not fit in 5 cells", 76, 6, 6, 1, 6, 7},
      {"80 codes from column 1 fit exactly", 1, 80, 5, 1, 6, 1},
      {"80 codes from column 2 move first", 2, 80, 6, 1, 7, 1},
      {"81 codes are never moved", 2, 81, 5, 2, 6, 3},
      {"100 codes at column 10 wrap after column 80", 10, 100, 5, 10, 6, 30},
      {"19 codes at column 62 fill the row", 62, 19, 5, 62, 6, 1},
      {"19 codes at column 63 move first", 63, 19, 6, 1, 6, 20},
  };
  for (const LineRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    moveTo(5, c.startCol);
    const std::string text = letters(c.length);
    con.printText(text);
    EXPECT_EQ(grid()[static_cast<std::size_t>(c.firstRow - 1)][static_cast<std::size_t>(c.firstCol - 1)].glyph, 'a');
    // Every code in reading order from the first one, wrapping at column 80.
    int row = c.firstRow, col = c.firstCol;
    std::string read;
    // Reading all codes back in order shows a lost, doubled or misplaced code anywhere in the
    // text, not just at its start.
    for (int k = 0; k < c.length; ++k) {
      read += codesAt(grid(), row, col, 1);
      if (++col > kCols) {
        col = 1;
        ++row;
      }
    }
    EXPECT_EQ(read, text);
    EXPECT_EQ(cursor().row, c.endRow);
    EXPECT_EQ(cursor().col, c.endCol);
    // A text that moved down leaves nothing behind on row 5 but the dots.
    if (c.firstRow == 6) {
      EXPECT_EQ(rowCodes(grid(), 5), std::string(static_cast<std::size_t>(c.startCol - 1), '.'));
    }
  }
}

// The bar fills columns 1 to 75. After the first bar a space still fits and endLine moves on.
// After the second there is no endLine: 63 letters do not fit in the 5 cells left, so the line
// rule alone puts them on row 3.
TEST_F(ConsoleTest, BarThenTextLikeTheTables) {
  con.clearScreen();
  bar(196);
  EXPECT_EQ(cursor(), (Cursor{1, 76, false}));
  con.printText(" ");
  con.endLine();
  bar(196);
  con.printText(letters(63));
  EXPECT_EQ(codesAt(grid(), 1, 1, 76), std::string(75, '\xC4') + " ");
  EXPECT_EQ(rowCodes(grid(), 2), std::string(75, '\xC4'));
  EXPECT_EQ(rowCodes(grid(), 3), letters(63));
}

// Five letters fill columns 76 to 80, and that write already moves the cursor to row 6. endLine
// then goes on from there to row 7.
TEST_F(ConsoleTest, ExactFitThenEndLineLeavesTheNextRowEmpty) {
  moveTo(5, 76);
  con.printText("abcde");
  con.endLine();
  con.printText("x");
  EXPECT_EQ(rowCodes(grid(), 6), "");
  EXPECT_EQ(rowCodes(grid(), 7), "x");
}

// The cursor stands in mid-row, so a stray glyph or line end would show in the grid or in the
// cursor.
TEST_F(ConsoleTest, EmptyTextWritesNothing) {
  moveTo(3, 7);
  const Grid before = grid();
  con.printText("");
  EXPECT_EQ(grid(), before);
  EXPECT_EQ(cursor(), (Cursor{3, 7, false}));
}

// --- Scrolling -------------------------------------------------------------

// Rows "line 1" to "line 24" written in light red on a screen cleared in
// light green; row 25 therefore holds the blanks of the clear.
void fillWindow(Console& con) {
  // Foreground 10 and then 12 give the blanks of the clear 0x0A and the text 0x0C, so a test can
  // tell which operation wrote a cell.
  con.setColor(10, 0);
  con.clearScreen();
  con.setColor(12);
  for (int r = 1; r <= kWindowRows; ++r) {
    con.printText("line " + std::to_string(r));
    if (r < kWindowRows) con.endLine();
  }
}

TEST_F(ConsoleTest, EndLineOnRow24ScrollsTheWindowOnly) {
  fillWindow(con);
  // A third colour, so that the blank row brought in by the scroll differs from both the text and
  // the clear.
  con.setColor(14);
  con.endLine();
  EXPECT_EQ(rowCodes(grid(), 1), "line 2");
  EXPECT_EQ(rowCodes(grid(), 23), "line 24");
  EXPECT_TRUE(rowBlank(grid(), 24, 0x0E));  // the attribute at the moment of the scroll
  EXPECT_TRUE(rowBlank(grid(), 25, 0x0A));  // the clear's blanks, untouched
  EXPECT_EQ(cursor(), (Cursor{24, 1, false}));
}

// After endLine the cursor is at row 24, column 1. The text is longer than 80, so it wraps: 80
// codes fill row 24, the window scrolls, and the other 20 end at column 20 of the new row 24. The
// scroll has been used up by then, so nothing is pending.
TEST_F(ConsoleTest, TextRunningOverRow24ScrollsAndGoesOnAtColumn1) {
  fillWindow(con);
  con.endLine();
  const std::string text = letters(100);
  con.printText(text);
  EXPECT_EQ(rowCodes(grid(), 22), "line 24");
  EXPECT_EQ(rowCodes(grid(), 23), text.substr(0, 80));
  EXPECT_EQ(rowCodes(grid(), 24), text.substr(80));
  EXPECT_TRUE(rowBlank(grid(), 25, 0x0A));
  EXPECT_EQ(cursor(), (Cursor{24, 21, false}));
  EXPECT_FALSE(con.pendingLineAdvance());
}

// --- The pending line advance ----------------------------------------------

TEST_F(ConsoleTest, TextEndingInColumn80OfRow24WaitsWithItsScroll) {
  // With the cursor at row 24, column 1, the 80 letters fit exactly. Moving on would need a
  // scroll, and that is put off so that a full last row stays in view.
  fillWindow(con);
  con.endLine();
  con.printText(letters(80));
  EXPECT_TRUE(con.pendingLineAdvance());
  EXPECT_EQ(rowCodes(grid(), 23), "line 24");  // no scroll yet
  EXPECT_EQ(rowCodes(grid(), 24), letters(80));
}

struct PendingCase {
  const char* name;
  // Runs while the line advance is pending. printNumber takes no console, so its case leaves the
  // argument unused.
  void (*then)(Console&);
  std::vector<std::string> rows21to24;  // codes, trailing blanks dropped
  Cursor cursor;
};

TEST_F(ConsoleTest, PendingLineAdvanceIsCarriedOutByTheNextWriteOrLineEnd) {
  const std::string full = letters(80);
  const PendingCase cases[] = {
      {"another text scrolls once and starts at row 24, column 1",
       [](Console& c) { c.printText("abcdefgh"); },
       {"line 23", "line 24", full, "abcdefgh"},
       Cursor{24, 9, false}},
      {"the line rule does not fire first",
       [](Console& c) { c.printText(letters(75)); },
       {"line 23", "line 24", full, letters(75)},
       Cursor{24, 76, false}},
      {"a number scrolls once too",
       [](Console&) { printNumber(0.5f); },
       {"line 23", "line 24", full, " .5"},
       Cursor{24, 5, false}},
      {"endLine scrolls twice", [](Console& c) { c.endLine(); }, {"line 24", full, "", ""}, Cursor{24, 1, false}},
      {"a control code is a write as well",
       [](Console& c) { c.printText("\x1e"); },  // cursor up
       {"line 23", "line 24", full, ""},
       Cursor{23, 1, false}},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Refills the window for each case, since the case before has scrolled it.
    fillWindow(con);
    con.endLine();
    con.printText(full);
    c.then(con);
    for (int r = 21; r <= 24; ++r)
      EXPECT_EQ(rowCodes(grid(), r), c.rows21to24[static_cast<std::size_t>(r - 21)]) << "row " << r;
    EXPECT_EQ(cursor(), c.cursor);
    EXPECT_FALSE(con.pendingLineAdvance());
  }
}

// A pending advance that outlived the clear would push the x away from row 1, column 1.
TEST_F(ConsoleTest, ClearScreenDropsThePendingLineAdvance) {
  fillWindow(con);
  con.endLine();
  con.printText(letters(80));
  con.clearScreen();
  EXPECT_FALSE(con.pendingLineAdvance());
  con.printText("x");
  EXPECT_EQ(rowCodes(grid(), 1), "x");
  EXPECT_EQ(cursor(), (Cursor{1, 2, false}));
}

// An empty text does not count as a write, so the scroll goes on waiting and the letters stay on
// row 24.
TEST_F(ConsoleTest, EmptyTextLeavesThePendingLineAdvance) {
  fillWindow(con);
  con.endLine();
  con.printText(letters(80));
  con.printText("");
  EXPECT_TRUE(con.pendingLineAdvance());
  EXPECT_EQ(rowCodes(grid(), 24), letters(80));
}

// --- Control codes ---------------------------------------------------------

struct ControlCase {
  const char* name;
  int row, col;      // where the cursor stands before
  std::string text;  // written with printText
  Cursor after;
  // The row that is read is the starting row, also when the cursor ends elsewhere. As an empty
  // text skips the check, a row that should be blank cannot be stated here.
  std::string rowAfter;  // codes of that row afterwards, or empty to skip
};

// Tab stops lie 8 columns apart, at 1, 9, 17 and so on. From column 4 a tab covers 5 cells up to
// column 9; from column 77 it covers the last 4 and goes on at column 1 of the next row. The last
// text is built with an explicit length because it ends in code 0, where a plain literal would be
// cut off.
TEST_F(ConsoleTest, ControlCodes) {
  const ControlCase cases[] = {
      {"7 beeps and writes nothing", 5, 4, "\x07", {5, 4}, "..."},
      {"9 from column 1 to column 9", 5, 1, "\t", {5, 9}, ""},
      {"9 from column 4 to column 9", 5, 4, "\tx", {5, 10}, "...     x"},
      {"9 from column 8 to column 9", 5, 8, "\tx", {5, 10}, "....... x"},
      {"9 from column 9 to column 17", 5, 9, "\t", {5, 17}, ""},
      {"9 from column 77 to the next row", 5, 77, "\t", {6, 1}, std::string(76, '.')},
      {"10 acts as endLine", 5, 4, "ab\ncd", {6, 3}, "...ab"},
      {"13 acts as endLine", 5, 4, "ab\rcd", {6, 3}, "...ab"},
      {"11 puts the cursor at row 1, column 1", 5, 4, "\x0b", {1, 1}, "..."},
      {"28 moves right without writing",
       5,
       4,
       "\x1c"
       "x",
       {5, 6},
       "... x"},
      {"28 from column 80 goes to the next row", 5, 80, "\x1c", {6, 1}, std::string(79, '.')},
      {"28 in the last cell of the window stays", 24, 80, "\x1c", {24, 80}, std::string(79, '.')},
      {"29 moves left without writing",
       5,
       4,
       "\x1d"
       "x",
       {5, 4},
       "..x"},
      {"29 from column 1 goes to column 80 of the row above", 5, 1, "\x1d", {4, 80}, ""},
      {"29 in the first cell of the window stays", 1, 1, "\x1d", {1, 1}, ""},
      {"30 moves up", 5, 4, "\x1e", {4, 4}, "..."},
      {"30 on row 1 stays", 1, 4, "\x1e", {1, 4}, "..."},
      {"31 moves down", 5, 4, "\x1f", {6, 4}, "..."},
      {"31 on row 24 stays", 24, 4, "\x1f", {24, 4}, "..."},
      {"other codes below 32 are glyphs",
       5,
       4,
       std::string("\x01\x08\x1b\x00", 4),
       {5, 8},
       std::string("...\x01\x08\x1b\x00", 7)},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    moveTo(c.row, c.col);
    // The display's count runs on through all cases, so the difference belongs to this one.
    const int beeps = display.beeps;
    con.printText(c.text);
    EXPECT_EQ(cursor(), c.after);
    if (!c.rowAfter.empty()) {
      EXPECT_EQ(rowCodes(grid(), c.row), c.rowAfter);
    }
    EXPECT_EQ(display.beeps - beeps, c.text == "\x07" ? 1 : 0);
    // Row 25 has to stay blank whichever control code was written, also for the moves made on row
    // 24.
    EXPECT_TRUE(rowBlank(grid(), 25, 0x07));
  }
}

TEST_F(ConsoleTest, TabWritesSpacesInTheCurrentAttribute) {
  moveTo(5, 1);
  con.printText("abcdefgh");
  // Code 11 goes to row 1, column 1, and four times code 31 goes down to row 5 without touching
  // the letters.
  con.printText("\x0b\x1f\x1f\x1f\x1f");  // back to row 5, column 1
  con.setColor(14);
  // The tab overwrites the eight letters with blanks; it does not merely move the cursor past
  // them.
  con.printText("\t");
  EXPECT_EQ(codesAt(grid(), 5, 1, 8), "        ");
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(attrAt(grid(), 5, c), 0x0E);
}

// From column 73 the tab fills 8 cells, the last being column 80 of row 24. As with a text, the
// scroll waits, and it is the x that carries it out.
TEST_F(ConsoleTest, TabEndingInColumn80OfRow24IsAPendingLineAdvance) {
  moveTo(24, 73);
  con.printText("\t");
  EXPECT_TRUE(con.pendingLineAdvance());
  EXPECT_EQ(rowCodes(grid(), 24), std::string(72, '.'));
  con.printText("x");
  EXPECT_EQ(rowCodes(grid(), 23), std::string(72, '.'));
  EXPECT_EQ(rowCodes(grid(), 24), "x");
}

TEST_F(ConsoleTest, FormFeedClearsTheScreenInTheCurrentAttribute) {
  moveTo(7, 9);
  con.setColor(13);
  // The literal is split because a and b are hexadecimal digits and would otherwise be read as
  // part of the escape.
  con.printText(
      "\x0c"
      "ab");
  EXPECT_EQ(rowCodes(grid(), 1), "ab");
  for (int r = 2; r <= kRows; ++r) EXPECT_TRUE(rowBlank(grid(), r, 0x0D));
  EXPECT_EQ(cursor(), (Cursor{1, 3, false}));
}

// --- setColor --------------------------------------------------------------

struct ColorCase {
  std::uint8_t before;
  int foreground;
  // Empty means that setColor is called with the foreground alone, which keeps the background.
  std::optional<int> background;
  std::uint8_t after;
  bool rejected;
};

// The low four bits hold the foreground modulo 16, the next three the background modulo 8, and the
// top bit is set for foregrounds 16 to 31: 28 on background 0 gives 0x8C, and 10 on 9 gives 0x1A.
// Accepted ranges are 0 to 31 and 0 to 15. A bad foreground changes nothing, but a bad background
// is found after the foreground has been set, so 0x07 with (10, 16) ends as 0x0A.
TEST_F(ConsoleTest, SetColor) {
  const ColorCase cases[] = {
      {0x07, 12, 0, 0x0C, false},  {0x07, 10, 0, 0x0A, false},  {0x0A, 13, {}, 0x0D, false},
      {0x0A, 14, {}, 0x0E, false}, {0x0A, 28, {}, 0x8C, false}, {0x0A, 30, {}, 0x8E, false},
      {0x07, 10, 9, 0x1A, false},  {0x1A, 14, {}, 0x1E, false}, {0x8E, 10, {}, 0x0A, false},
      {0x07, 31, 15, 0xFF, false}, {0x77, 0, 0, 0x00, false},   {0x07, 16, 8, 0x80, false},
      {0x1A, 32, {}, 0x1A, true},  {0x1A, -1, {}, 0x1A, true},  {0x1A, 32, 0, 0x1A, true},
      {0x07, 10, 16, 0x0A, true},  {0x17, 12, -1, 0x1C, true},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "before " << int{c.before} << " setColor(" << c.foreground << ", "
                                      << c.background.value_or(-99) << ")");
    // Set before moveTo, so that the screen is cleared and dotted in the starting attribute.
    con.setAttribute(c.before);
    moveTo(3, 3);
    const Grid screenBefore = grid();
    // Armed for each case, because without a trap a rejected colour ends the run, as the next test
    // shows.
    armErrorTrap([] {});
    std::optional<TrappedFailure> failure;
    try {
      if (c.background) con.setColor(c.foreground, *c.background);
      else con.setColor(c.foreground);
    } catch (const TrappedFailure& f) {
      failure = f;
    }
    EXPECT_EQ(failure.has_value(), c.rejected);
    if (failure) {
      EXPECT_EQ(failure->error, ErrorNumber::IllegalFunctionCall);
    }
    EXPECT_EQ(con.attribute(), c.after);
    EXPECT_EQ(grid(), screenBefore);  // nothing on the screen changes
  }
}

TEST_F(ConsoleTest, RejectedColorWithNoTrapIsAFatalError5) {
  con.setColor(10, 0);
  con.clearScreen();
  con.printText("menu");
  // The message carries the source line of the setColor call, two lines below this one, so the
  // distance between them must not change.
  const int line = __LINE__ + 2;
  try {
    con.setColor(40);
    FAIL() << "setColor(40) returned";
  } catch (const RunEnded&) {
  }
  const std::string message = "Error 5  at pgm-ctr: " + std::to_string(line) + " ";
  EXPECT_EQ(rowCodes(grid(), 1), "menu");
  // The message starts on a row of its own below "menu", and the rest of that row is blank. It is
  // drawn in 0x07 although the screen was in 0x0A.
  EXPECT_EQ(codesAt(grid(), 2, 1, kCols), message + std::string(kCols - message.size(), ' '));
  for (int c = 1; c <= static_cast<int>(message.size()); ++c) EXPECT_EQ(attrAt(grid(), 2, c), 0x07);
}

// --- Keys --------------------------------------------------------------------

TEST_F(ConsoleTest, WaitKeyLeavesTheKeyPendingForReadKey) {
  // waitKey does not use up the key, so the second call finds it still there and returns at once.
  keys.type("x");
  con.waitKey();
  con.waitKey();
  EXPECT_EQ(con.readKey(), "x");
  EXPECT_EQ(con.readKey(), "");  // nothing pending: at once, empty
}

TEST_F(ConsoleTest, WaitKeyWaitsAndShowsTheScreenFirst) {
  con.printText("shown");
  // The script is empty, so this exception is the sign that waitKey really asked for a key.
  EXPECT_THROW(con.waitKey(), ScriptExhausted);  // it blocked for a key
  // This reads the display's grid, not the console's own, to show that the text was brought out
  // before the wait.
  EXPECT_EQ(rowCodes(display.grid, 1), "shown");
  EXPECT_FALSE(display.cursor.visible);
}

// An ordinary key reads as one code, an extended key as a 0 followed by its scan code. The
// expected strings for the latter need an explicit length, as they begin with a 0.
TEST_F(ConsoleTest, KeyStrings) {
  keys.type("a").extended(scan::kF1).extended(scan::kUp).enter().type(std::string(1, '\x03'));
  keys.press(Key{0xE1, 0});
  EXPECT_EQ(con.readKey(), "a");
  EXPECT_EQ(con.readKey(), std::string("\0;", 2));  // F1: 0, 59
  EXPECT_EQ(con.readKey(), std::string("\0H", 2));  // cursor up: 0, 72
  EXPECT_EQ(con.readKey(), "\r");
  EXPECT_EQ(con.readKey(), "\x03");  // Ctrl+C is an ordinary key
  EXPECT_EQ(con.readKey(), "\xE1");
  EXPECT_EQ(con.readKey(), "");
}

// waitKey takes the first key out of the keyboard and holds it in the slot. The 3 is typed after
// that, so the test fails if readKey goes to the keyboard before the slot.
TEST_F(ConsoleTest, TypeAheadIsHandedOutInOrderAfterTheSlot) {
  keys.type("12");
  con.waitKey();  // '1' moves into the slot
  keys.type("3");
  EXPECT_EQ(con.readKey(), "1");
  EXPECT_EQ(con.readKey(), "2");
  EXPECT_EQ(con.readKey(), "3");
}

// At the end of input no key can come any more, so a pause that went on waiting would hang. It has
// to end the run.
TEST(ConsoleInput, PauseWithNoInputLeftEndsTheRun) {
  MemoryDisplay display;
  ScriptedKeyboard keys(ScriptedKeyboard::AtEnd::EndOfInput);
  Console con(display, keys);
  con.startConsole();
  EXPECT_THROW(con.waitKey(), RunEnded);
}

// --- Break request -----------------------------------------------------------

struct BreakCase {
  const char* operation;
  void (*run)(Console&);
  // True when the operation has to throw RunEnded with the break already requested.
  bool endsRun;
};

// A break ends the run at a write and when a pending key is read. The other operations leave the
// request standing for the next such point.
TEST_F(ConsoleTest, BreakIsActedOnOnlyAtItsPoints) {
  const BreakCase cases[] = {
      {"printText", [](Console& c) { c.printText("x"); }, true},
      {"printRepeated", [](Console& c) { c.printRepeated('x', 3); }, true},
      {"printNumber", [](Console&) { printNumber(1.5f); }, true},
      {"readKey with a key pending", [](Console& c) { (void)c.readKey(); }, true},
      {"readKey with no key", [](Console& c) { EXPECT_EQ(c.readKey(), ""); }, false},
      {"waitKey", [](Console& c) { c.waitKey(); }, false},
      {"endLine", [](Console& c) { c.endLine(); }, false},
      {"clearScreen", [](Console& c) { c.clearScreen(); }, false},
      {"setColor", [](Console& c) { c.setColor(14, 0); }, false},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.operation);
    ScriptedKeyboard keyboard;
    MemoryDisplay screen;
    // A new console for each case, since a break that is acted on empties the type-ahead and ends
    // the run. The free printNumber has to reach this console and not the fixture's, whose
    // keyboard has no break.
    Console console(screen, keyboard);
    console.startConsole();
    console.printText("before");
    // The name of the case decides here, so a new name in the table must be changed on this line
    // too. Two keys are typed so that one is left over if readKey takes the first without emptying
    // the rest.
    if (std::string(c.operation) != "readKey with no key") keyboard.type("kl");
    keyboard.requestBreakNow();
    const Grid before = console.grid();
    const Cursor at = console.cursor();
    bool ended = false;
    try {
      c.run(console);
    } catch (const RunEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.endsRun);
    if (ended) {
      EXPECT_EQ(console.grid(), before);  // nothing written, no line end
      // Row and column are compared without the visibility, because ending the run shows the
      // cursor.
      EXPECT_EQ(console.cursor().row, at.row);
      EXPECT_EQ(console.cursor().col, at.col);
      // The request is used up by the end of the run, not left for later.
      EXPECT_FALSE(keyboard.breakRequested());
      EXPECT_FALSE(console.keyPending());  // type-ahead emptied
    } else {
      EXPECT_TRUE(keyboard.breakRequested());  // only recorded
    }
  }
}

// A keyboard whose break request turns on at its n-th look, to see how
// often a routine looks.
class BreakAtLook final : public Keyboard {
 public:
  explicit BreakAtLook(int n) : n_(n) {}
  std::optional<Key> nextKey(Wait) override { return std::nullopt; }
  bool inputEnded() const override { return false; }
  // Counts its own calls, which is why the counter is mutable. From the n-th look on the answer
  // stays yes until the break is cleared.
  bool breakRequested() const override { return ++looks_ >= n_ && !cleared_; }
  // A clear that comes before the n-th look has no effect, so the break still turns on later.
  void clearBreak() override { cleared_ = looks_ >= n_; }
  void discardTypeAhead() override {}

 private:
  int n_;
  mutable int looks_ = 0;
  bool cleared_ = false;
};

TEST(ConsoleBreak, PrintRepeatedLooksBeforeEveryGlyph) {
  MemoryDisplay display;
  // Looks 1 to 10 each let one glyph through, and look 11 stops the eleventh, which leaves ten of
  // the 75. A look made by clearScreen would use up one of them and fail the test.
  BreakAtLook keyboard(11);  // pressed while the 10th glyph is written
  Console con(display, keyboard);
  con.clearScreen();
  EXPECT_THROW(con.printRepeated(219, 75), RunEnded);
  EXPECT_EQ(rowCodes(con.grid(), 1), std::string(10, '\xDB'));
}

TEST_F(ConsoleTest, BreakDuringAPauseEndsTheRunAtTheNextKeyRead) {
  // The a is needed: readKey with nothing pending returns an empty string and does not act on a
  // break.
  keys.breakKey().type("a");
  con.printText("pause");
  con.waitKey();  // ends the pause; the break is only recorded
  con.clearScreen();
  EXPECT_THROW((void)con.readKey(), RunEnded);
  // The blank row shows that the clear after the pause was still carried out.
  EXPECT_TRUE(rowBlank(grid(), 1, 0x07));
}

TEST_F(ConsoleTest, EndRunLeavesTheScreenAndShowsTheCursor) {
  con.setColor(12, 0);
  con.clearScreen();
  con.printText("last line");
  con.endLine();
  const Grid before = grid();
  EXPECT_THROW(con.endRun(), RunEnded);
  EXPECT_EQ(grid(), before);
  // The last state has to be on the display itself, not just in the console's model.
  EXPECT_EQ(display.grid, before);
  // The cursor is left visible at the start of the line below the text.
  EXPECT_EQ(display.cursor, (Cursor{2, 1, true}));
}

}  // namespace
}  // namespace kap::test
