// The three capacitor calculations: typed lines to the exact number text on
// the result line, and the failures that lead to the input-error screen.
#include <gtest/gtest.h>

#include <string>

#include "capacitors/capacitors.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

struct ResultLine {
  int row;
  std::string label;
  std::string unit;
};

ResultLine resultLineOf(char option) {
  switch (option) {
    case '1': return {12, "De totale capaciteit is: ", ""};
    case '2': return {13, "De reactantie bij ingevoerde waarden is: ", ""};
    default: return {17, "tijdconstante is: ", " seconden"};
  }
}

struct CalcCase {
  char option;  // capacitor-menu key: 1 series, 2 reactance, 3 RC
  const char* first;
  const char* second;
  const char* number;  // the number text written on the result line
};

// The first group are the known worked values of each screen; the second
// were computed independently with exact rational arithmetic (each stored
// value rounded to the nearest 32-bit float, the products at a 64-bit
// significand).
const CalcCase kCalcCases[] = {
    {'1', "10", "10", " 5 "},
    {'1', "1", "1", " .5 "},
    {'1', "0", "5", " 0 "},
    {'1', "100", "47", " 31.9727897644043 "},
    {'1', "-10", "-10", "-5 "},
    {'2', "50", "10e-6", " 318.3192749023438 "},  // with pi as 3.1415, not 3.14159
    {'2', "1000", "1e-6", " 159.1596374511719 "},
    {'2', "-50", "10e-6", "-318.3192749023438 "},
    {'3', "1e3", "1e-6", " 1.000000047497451E-003 "},
    {'3', "10000", "100e-6", " 1 "},
    {'3', "0", "5", " 0 "},

    {'1', "3.3", "2.2", " 1.320000052452087 "},
    {'1', "4.7", "-2.2", "-4.136000156402588 "},
    {'1', "1e-12", "2.2e-12", " 6.874999701478313E-013 "},
    {'1', ".1", ".2", " 6.666667014360428E-002 "},
    {'1', "3.3", "8.2", " 2.353043556213379 "},  // sum and product kept wide
    {'1', "2.2", "47", " 2.10162615776062 "},
    {'2', "60", "4.7e-6", " 564.3958740234375 "},
    {'2', "1e6", "100e-12", " 1591.596313476562 "},
    {'2', "2.5E3", "3.3e-9", " 19292.076171875 "},
    {'2', "1", "1", " .1591596305370331 "},
    {'2', "60", "3.3e-6", " 803.8365478515625 "},  // 3.1415 kept wide, not as a 32-bit value
    {'2', "50", "100e-12", " 31831926 "},
    {'3', "4700", "2.2e-6", " 1.03399995714426E-002 "},
    {'3', "-1000", "1e-6", "-1.000000047497451E-003 "},
    {'3', "1e20", "1e18", " 9.999999680285692E+037 "},
    {'3', ".1", ".1", " 1.000000070780516E-002 "},
};

TEST(CapacitorCalculations, ResultLineShowsTheStoredValue) {
  for (const CalcCase& c : kCalcCases) {
    SCOPED_TRACE(std::string("option ") + c.option + ": " + c.first + ", " + c.second);
    ScriptedKeyboard keys;
    fromTitle(keys, std::string("2") + c.option);
    typeAhead(keys, {c.first, c.second});
    const Outcome out = runWhole(keys);
    const ResultLine line = resultLineOf(c.option);
    EXPECT_EQ(rowText(out.grid, line.row), fullRow(line.label + c.number + line.unit));
  }
}

struct FailureCase {
  char option;
  const char* first;
  const char* second;  // nullptr: the first value already fails
  int error;           // 11 division by zero, 6 overflow
  int messageRow;      // where the message stands with no trap armed
};

const FailureCase kFailureCases[] = {
    {'1', "0", "0", 11, 13},     // zero divided by zero
    {'1', "10", "-10", 11, 13},  // the sum is zero
    {'1', "abc", "x", 11, 13},   // lines that hold no number read as 0
    {'1', "3e38", "-2.9e38", 6, 13}, {'2', "0", "10e-6", 11, 14},    {'2', "50", "0", 11, 14},
    {'2', "", "1e-6", 11, 14},       {'2', "1e-20", "1e-20", 6, 14},  // 1 / 6.3E-40 is beyond the 32-bit range
    {'3', "1e30", "1e30", 6, 18},    {'3', "1e39", nullptr, 6, 16},   // a typed value too large fails as it is read
};

void typeFailure(ScriptedKeyboard& keys, const FailureCase& c) {
  keys.type(c.first).enter();
  if (c.second != nullptr) keys.type(c.second).enter();
}

void (*screenOf(char option))() {
  switch (option) {
    case '1': return showSeriesCapacitors;
    case '2': return showCapacitiveReactance;
    default: return showRcTimeConstant;
  }
}

TEST(CapacitorCalculations, FailureShowsTheInputErrorScreenThenTheMainMenu) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(std::string("option ") + c.option + ": " + c.first + ", " + (c.second ? c.second : "-"));
    {
      ScriptedKeyboard keys;
      fromTitle(keys, std::string("2") + c.option);
      typeFailure(keys, c);
      const Outcome out = runWhole(keys);
      ASSERT_FALSE(out.runEnded);
      for (int col = 1; col <= 31; ++col) {
        const Cell& cell = out.grid[0][static_cast<std::size_t>(col - 1)];
        EXPECT_EQ(cell.glyph, 223 + col);
        EXPECT_EQ(cell.attr, 0x8E);  // blinking yellow
      }
      EXPECT_EQ(rowText(out.grid, 3), fullRow(" FOUTE INVOER......PROBEER OPNIEUW"));
      EXPECT_EQ(rowText(out.grid, 6), fullRow("Druk toets....."));
    }
    {
      // The key that ends the error screen is discarded, even a "2".
      ScriptedKeyboard keys;
      fromTitle(keys, std::string("2") + c.option);
      typeFailure(keys, c);
      keys.typeAtWait("2");
      const Outcome out = runWhole(keys);
      EXPECT_EQ(keys.remaining(), 0u);
      EXPECT_TRUE(showsMainMenu(out.grid, out.cursor)) << out.dump();
    }
  }
}

// With no trap armed, a failure writes the fatal message on the row below
// the cursor: so the row under the prompts, where the result would have
// gone, shows that nothing of the result was written before the failure.
TEST(CapacitorCalculations, FailureComesBeforeTheResultLine) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(std::string("option ") + c.option + ": " + c.first + ", " + (c.second ? c.second : "-"));
    ScriptedKeyboard keys;
    typeFailure(keys, c);
    const Outcome out = drive(keys, screenOf(c.option));
    ASSERT_TRUE(out.runEnded);
    EXPECT_EQ(rowText(out.grid, c.messageRow - 1), fullRow(""));
    const std::string expected = "Error " + std::to_string(c.error) + "  at pgm-ctr: ";
    EXPECT_EQ(rowText(out.grid, c.messageRow).substr(0, expected.size()), expected);
  }
}

}  // namespace
}  // namespace kap::test
