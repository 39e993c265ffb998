// The line editor: typed keys against the in-memory screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/number_input.hpp"
#include "tests/console/console_fixture.hpp"

namespace kap::test {
namespace {

// In a script, these two stand for the arrow keys; every other byte is the
// key of that code (8 Backspace, 27 Esc, 13 Enter, 9 Tab).
constexpr char kLeftArrow = '\x01';
constexpr char kRightArrow = '\x02';
const std::string kL(1, kLeftArrow), kR(1, kRightArrow);

void play(ScriptedKeyboard& keys, const std::string& script) {
  for (char c : script) {
    if (c == kLeftArrow) keys.extended(scan::kLeft);
    else if (c == kRightArrow) keys.extended(scan::kRight);
    else keys.press(Key{static_cast<std::uint8_t>(c), 0});
  }
}

struct EditCase {
  const char* name;
  std::string script;                             // ends with Enter
  std::string line;                               // what readLine returns
  std::vector<std::pair<int, std::string>> rows;  // screen rows afterwards
  Cursor cursor;                                  // before the line end of inputNumber
};

TEST_F(ConsoleTest, Editing) {
  const EditCase cases[] = {
      {"typed codes are echoed", "12.5\r", "12.5", {{5, "N: 12.5"}}, {5, 8}},
      {"Backspace on an empty line does nothing", "\b\b3\r", "3", {{5, "N: 3"}}, {5, 5}},
      {"Left arrow on an empty line does nothing", kL + kL + "3\r", "3", {{5, "N: 3"}}, {5, 5}},
      {"Backspace takes the last code off line and screen", "123\b4\r", "124", {{5, "N: 124"}}, {5, 7}},
      {"Left arrow acts as Backspace", "123" + kL + "\r", "12", {{5, "N: 12"}}, {5, 6}},
      {"Esc on an empty line does nothing",
       "\x1b"
       "7\r",
       "7",
       {{5, "N: 7"}},
       {5, 5}},
      {"Esc erases the whole line", "12345\x1b\r", "", {{5, "N:"}}, {5, 4}},
      {"typing goes on after Esc",
       "12345\x1b"
       "9\r",
       "9",
       {{5, "N: 9"}},
       {5, 5}},
      {"a Right arrow stores code 0, a blank cell",
       "12" + kR + "3\r",
       std::string("12\0"
                   "3",
                   4),
       {{5, std::string("N: 12\0"
                        "3",
                        7)}},
       {5, 8}},
      {"a typed tab writes spaces to the next tab stop", "1\t2\r", "1\t2", {{5, "N: 1    2"}}, {5, 10}},
      {"a typed code 12 clears the screen",
       "1\x0c"
       "2\r",
       "1\x0c"
       "2",
       {{1, "2"}, {5, ""}},
       {1, 2}},
      {"Backspace after a tab erases one cell", "1\t\b2\r", "12", {{5, "N: 1   2"}}, {5, 9}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    moveTo(5, 1);
    con.printText("N: ");
    play(keys, c.script);
    EXPECT_EQ(readLine(), c.line);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(rowCodes(grid(), row), text) << "row " << row;
    EXPECT_EQ(cursor().row, c.cursor.row);
    EXPECT_EQ(cursor().col, c.cursor.col);
    EXPECT_FALSE(con.cursorVisible());
  }
}

TEST_F(ConsoleTest, EditingKeepsTheLineToAtMost255Codes) {
  moveTo(5, 1);
  con.printText("N: ");
  play(keys, std::string(300, '1'));
  play(keys, "\b2345\r");  // Backspace still works; of "2345" only "2" fits
  EXPECT_EQ(readLine(), std::string(254, '1') + "2");
  // 3 + 255 codes: rows 5 to 7 full, 18 codes on row 8.
  EXPECT_EQ(rowCodes(grid(), 7), std::string(80, '1'));
  EXPECT_EQ(rowCodes(grid(), 8), std::string(17, '1') + "2");
  EXPECT_EQ(cursor(), (Cursor{8, 19, false}));
}

TEST_F(ConsoleTest, EscAndEnterStillWorkOnAFullLine) {
  moveTo(5, 1);
  con.printText("N: ");
  play(keys, std::string(256, '7') +
                 "\x1b"
                 "42\r");
  EXPECT_EQ(readLine(), "42");
  EXPECT_EQ(rowCodes(grid(), 5), "N: 42");
  for (int r = 6; r <= 8; ++r) EXPECT_EQ(rowCodes(grid(), r), "") << "row " << r;

  keys.type(std::string(255, '7')).enter();
  EXPECT_EQ(readLine(), std::string(255, '7'));
}

TEST_F(ConsoleTest, ErasingGoesBackAcrossAWrappedLine) {
  const std::string prompt = letters(78);
  moveTo(5, 1);
  con.printText(prompt);
  play(keys, "1234\b\b\b9\r");
  EXPECT_EQ(readLine(), "19");
  EXPECT_EQ(rowCodes(grid(), 5), prompt + "19");
  EXPECT_EQ(rowCodes(grid(), 6), "");
  EXPECT_EQ(cursor(), (Cursor{6, 1, false}));
}

TEST_F(ConsoleTest, EscGoesBackAcrossAWrappedLine) {
  const std::string prompt = letters(78);
  moveTo(5, 1);
  con.printText(prompt);
  play(keys, "1234\x1b\r");
  EXPECT_EQ(readLine(), "");
  EXPECT_EQ(rowCodes(grid(), 5), prompt);
  EXPECT_EQ(rowCodes(grid(), 6), "");
  EXPECT_EQ(cursor(), (Cursor{5, 79, false}));
}

TEST_F(ConsoleTest, EchoOnTheBottomRowScrollsAndErasingFollowsIt) {
  const std::string prompt = letters(78);
  moveTo(24, 1);
  con.printText(prompt);
  play(keys, "12\b3\r");  // "2" fills column 80 of row 24; erasing it scrolls first
  EXPECT_EQ(readLine(), "13");
  EXPECT_EQ(rowCodes(grid(), 23), prompt + "13");
  EXPECT_EQ(rowCodes(grid(), 24), "");
  EXPECT_EQ(cursor(), (Cursor{24, 1, false}));
}

TEST_F(ConsoleTest, EchoWrapsAndScrollsTheWindow) {
  moveTo(24, 1);
  con.printText(letters(79));
  play(keys, "123\r");
  EXPECT_EQ(readLine(), "123");
  EXPECT_EQ(rowCodes(grid(), 23), letters(79) + "1");
  EXPECT_EQ(rowCodes(grid(), 24), "23");
}

TEST_F(ConsoleTest, RightArrowEndsTheNumber) {
  moveTo(3, 1);
  play(keys, "12" + kR + "3\r");
  EXPECT_EQ(inputNumber("R = "), 12.0f);
  EXPECT_EQ(grid()[2][6].glyph, 0);  // row 3, column 7: the blank of code 0
  EXPECT_EQ(codesAt(grid(), 3, 1, 8), std::string("R = 12\0"
                                                  "3",
                                                  8));
}

TEST_F(ConsoleTest, KeysTypedAheadAreTakenInOrder) {
  keys.type("12\r34\rZ");
  EXPECT_EQ(inputNumber("A = "), 12.0f);
  EXPECT_EQ(inputNumber("B = "), 34.0f);
  EXPECT_EQ(con.readKey(), "Z");  // left queued for the next reader
  EXPECT_EQ(rowCodes(grid(), 1), "A = 12");
  EXPECT_EQ(rowCodes(grid(), 2), "B = 34");
}

TEST_F(ConsoleTest, BreakWhileTypingEndsTheRunAtOnce) {
  moveTo(7, 1);
  keys.type("12").breakKey().type("3\r");
  EXPECT_THROW(inputNumber("U = "), RunEnded);
  EXPECT_EQ(rowCodes(grid(), 7), "U = 12");  // the partly typed line stays
  EXPECT_EQ(keys.remaining(), 0u);           // type-ahead emptied
  EXPECT_FALSE(keys.breakRequested());
}

// A keyboard on which the break combination is pressed while the program
// is blocked waiting for a key, after the keys of its script: the way a user
// presses it while looking at a half typed number.
class BreakWhileBlocked final : public Keyboard {
 public:
  explicit BreakWhileBlocked(std::string_view keys) : keys_(keys) {}
  std::optional<Key> nextKey(Wait wait) override {
    if (next_ < keys_.size()) return Key{static_cast<std::uint8_t>(keys_[next_++]), 0};
    if (wait == Wait::None) return std::nullopt;
    if (wait == Wait::ForKey) throw ScriptExhausted{};  // a wait that a break cannot end
    break_ = true;
    return std::nullopt;
  }
  bool inputEnded() const override { return false; }
  bool breakRequested() const override { return break_; }
  void clearBreak() override { break_ = false; }
  void discardTypeAhead() override { next_ = keys_.size(); }

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
  bool break_ = false;
};

TEST(LineEditorBreak, BreakPressedWhileWaitingForAKeyEndsTheRun) {
  MemoryDisplay display;
  BreakWhileBlocked keys("4.7");
  Console con(display, keys);
  con.startConsole();
  con.clearScreen();
  EXPECT_THROW(inputNumber("L = "), RunEnded);
  EXPECT_EQ(rowCodes(con.grid(), 1), "L = 4.7");
  EXPECT_FALSE(keys.breakRequested());
  EXPECT_EQ(con.cursor().row, 1);  // no line end after the typed text
}

}  // namespace
}  // namespace kap::test
