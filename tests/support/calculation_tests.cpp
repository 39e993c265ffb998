// The tests of calculation_cases.hpp, built into each group's test program.
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "tests/support/calculation_cases.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

enum class Typing { Ahead, AtPrompts };

const char* describe(Typing typing) { return typing == Typing::Ahead ? "typed ahead" : "typed at the prompts"; }

// An empty line becomes an Enter press alone, in both ways of typing. At the prompts the Enter
// waits for a blocking key wait just as the characters do, so no key of the line is visible to an
// earlier keyboard look.
ScriptedKeyboard& typeLines(ScriptedKeyboard& keys, const std::vector<std::string>& lines, Typing typing) {
  if (typing == Typing::Ahead) return typeAhead(keys, lines);
  for (const std::string& line : lines) keys.typeAtWait(line).pressAtWait(Key{13, 28});
  return keys;
}

// GoogleTest accepts only letters, digits and underscores in a case name and wants each name
// unique in its suite. A screen named Ohm with the lines "-1.5" and "" gives Ohm_m1p5_empty. Other
// characters are dropped, so "1+2" and "12" give the same name; such cases need a name of their
// own. A given name and the screen's name pass unchanged and must already fit.
std::string madeName(const std::string& name, const CalculationScreen& screen, const std::vector<std::string>& typed) {
  if (!name.empty()) return name;
  std::string made = screen.name;
  for (const std::string& line : typed) {
    made += '_';
    if (line.empty()) made += "empty";
    for (const char c : line) {
      if (c == '.') made += 'p';
      else if (c == '-') made += 'm';
      else if (std::isalnum(static_cast<unsigned char>(c)) != 0) made += c;
    }
  }
  return made;
}

void printLines(const std::vector<std::string>& typed, std::ostream* os) {
  const char* sep = "";
  for (const std::string& line : typed) {
    *os << sep << '"' << line << '"';
    sep = ", ";
  }
}

// Does nothing, because the test below learns of the failure from the TrappedFailure exception,
// not from the trap's target.
void noTarget() {}

}  // namespace

void PrintTo(const ResultCase& c, std::ostream* os) {
  *os << c.screen->name << ": ";
  printLines(c.typed, os);
}

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.screen->name << ": ";
  printLines(c.typed, os);
}

std::string resultCaseName(const ::testing::TestParamInfo<ResultCase>& info) {
  return madeName(info.param.name, *info.param.screen, info.param.typed);
}

std::string failureCaseName(const ::testing::TestParamInfo<FailureCase>& info) {
  return madeName(info.param.name, *info.param.screen, info.param.typed);
}

TEST_P(CalculationResults, TypedLinesGiveTheResultRows) {
  const ResultCase& c = GetParam();
  const std::vector<ResultLine>& lines = c.screen->results;
  // Fatal on a mismatch, since the loop below uses one index for both lists and would read past
  // the end of a shorter numbers list.
  ASSERT_EQ(lines.size(), c.numbers.size());
  for (const Typing typing : {Typing::Ahead, Typing::AtPrompts}) {
    SCOPED_TRACE(describe(typing));
    // A run uses up its script, so each way of typing gets a new keyboard.
    ScriptedKeyboard keys;
    fromTitle(keys, c.screen->menuKeys);
    typeLines(keys, c.typed, typing);
    const Outcome out = runWhole(keys);
    EXPECT_FALSE(out.runEnded);
    EXPECT_EQ(keys.remaining(), 0u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Whole rows are compared, so text left behind the unit fails too: "R = " + "47" + " ohm" is
      // 10 glyphs, and the other 70 must be blank.
      EXPECT_EQ(rowText(out.grid, lines[k].row), fullRow(lines[k].label + c.numbers[k] + lines[k].unit))
          << "row " << lines[k].row;
    }
  }
}

TEST_P(CalculationFailures, NothingWrittenAfterTheFailureThenTheInputErrorScreen) {
  const FailureCase& c = GetParam();
  // Rows count from 1, which leaves 0 free to mean "not given". A cursorRow of 9 with no last row
  // makes row 8 the one that must hold text, and rows 9 to 25 must be blank.
  const int lastRow = c.lastRowWritten != 0 ? c.lastRowWritten : c.cursorRow - 1;
  for (const Typing typing : {Typing::Ahead, Typing::AtPrompts}) {
    SCOPED_TRACE(describe(typing));
    {
      // Under a trap of the test's own the input-error screen does not clear
      // the screen: it shows everything written before the failure.
      ScriptedKeyboard keys;
      typeLines(keys, c.typed, typing);
      std::optional<ErrorNumber> raised;
      const Outcome out = drive(keys, [&] {
        // drive only makes the console and calls the routine, so the set-up is done here, ahead of
        // the screen.
        startConsole();
        setColor(10, 0);
        armErrorTrap(noTarget);
        try {
          c.screen->routine();
        } catch (const TrappedFailure& failure) {
          raised = failure.error;
        }
      });
      // Fatal, because the next check dereferences raised.
      ASSERT_TRUE(raised.has_value()) << "no failure raised; the screen:\n" << out.dump();
      EXPECT_EQ(static_cast<int>(*raised), static_cast<int>(c.error));
      EXPECT_FALSE(trimmedRow(out.grid, lastRow).empty()) << out.dump();
      for (int row = lastRow + 1; row <= kRows; ++row) {
        EXPECT_TRUE(trimmedRow(out.grid, row).empty()) << "row " << row << " written at the failure:\n" << out.dump();
      }
      EXPECT_EQ(out.cursor, (Cursor{c.cursorRow, 1, false}));
    }
    {
      // With no trap armed the failure writes the fatal message on the row
      // below the cursor and ends the run.
      ScriptedKeyboard keys;
      typeLines(keys, c.typed, typing);
      const Outcome out = drive(keys, c.screen->routine);
      ASSERT_TRUE(out.runEnded);
      EXPECT_EQ(rowText(out.grid, c.cursorRow), fullRow(""));
      const std::string expected = "Error " + std::to_string(static_cast<int>(c.error)) + "  at pgm-ctr: ";
      // Only the start of the row is compared; whatever follows "pgm-ctr: " is left open.
      EXPECT_EQ(rowText(out.grid, c.cursorRow + 1).substr(0, expected.size()), expected);
    }
    {
      ScriptedKeyboard keys;
      fromTitle(keys, c.screen->menuKeys);
      typeLines(keys, c.typed, typing);
      // No closing key is scripted here, so the run stops while the input-error screen waits for
      // one.
      const Outcome out = runWhole(keys);
      EXPECT_FALSE(out.runEnded);
      EXPECT_EQ(keys.remaining(), 0u);
      expectInputErrorScreen(out);
    }
    // The key that closes it: a main-menu choice typed ahead, one pressed at
    // the wait, and a key that is no choice.
    const struct {
      const char* name;
      Key key;
      bool atWait;
    } closers[] = {
        {"1 typed ahead", Key{'1', 0}, false}, {"2 at the wait", Key{'2', 0}, true}, {"k", Key{'k', 0}, true}};
    for (const auto& closer : closers) {
      SCOPED_TRACE(std::string("closed with ") + closer.name);
      ScriptedKeyboard keys;
      fromTitle(keys, c.screen->menuKeys);
      typeLines(keys, c.typed, typing);
      // A key queued with press becomes visible to any keyboard look as soon as the Enter before
      // it is taken, even when the lines themselves were typed at the prompts.
      if (closer.atWait) keys.pressAtWait(closer.key);
      else keys.press(closer.key);
      const Outcome out = runWhole(keys);
      EXPECT_EQ(keys.remaining(), 0u);
      expectScreen(out, "shell_main_menu.txt");
      // The dump holds the colours of the cells only, so the colour the console would write in
      // next is checked separately.
      EXPECT_EQ(out.attribute, 0x0A);
    }
  }
}

}  // namespace kap::test
