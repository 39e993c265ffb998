// The results of the three calculation screens, read from their result
// lines, and what a failing calculation leaves behind.

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "console/errors.hpp"
#include "console/number_format.hpp"
#include "resistors/resistors.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

struct ResultLine {
  int row;
  std::string label;
  std::string unit;
};

// Where each screen writes its results when every typed value fits on its
// row, with the texts around each number.
const std::vector<ResultLine> kPowerLines = {
    {10, " De stroom door de weerstand is ", " Ampere"},
    {12, "is ", " Watt"},
};
const std::vector<ResultLine> kSeriesLines = {
    {14, "De totale weerstand is: ", "Ω"},           {15, "De totale stroom is: ", " Ampére"},
    {16, "De spanning over R1 is: ", " Volt"},       {17, "De spanning over R2 is: ", " Volt"},
    {18, "Vermogensdissipatie in R1 is: ", " Watt"}, {19, "vermogensdissipatie in R2 is: ", " Watt"},
};
const std::vector<ResultLine> kParallelLines = {
    {14, "Totale weerstand is: ", " Ω"},          {15, "totale stroom is: ", " Ampère"},
    {16, "stroom door R1 is: ", " Ampère"},       {17, "stroom door R2 is: ", " Ampère"},
    {18, "Vermogensdissipatie R1 is: ", " Watt"}, {19, "Vermogensdissipatie R2 is: ", " Watt"},
};

struct Calculation {
  const char* name;
  const char* menuKey;               // "2" power, "3" series, "4" parallel
  std::vector<std::string> typed;    // in the order the screen asks
  std::vector<std::string> numbers;  // the number texts, in result-line order
};
void PrintTo(const Calculation& c, std::ostream* os) { *os << c.name; }

const std::vector<ResultLine>& linesOf(const std::string& menuKey) {
  if (menuKey == "2") return kPowerLines;
  if (menuKey == "3") return kSeriesLines;
  return kParallelLines;
}

// The first cases are the worked examples of the screens; the ones marked
// "oracle" were computed apart from the program, with exact fractions and
// each stored value rounded to the nearest 32-bit float (ties to even).
const Calculation kCalculations[] = {
    // power: R, U -> I, P
    {"PowerOneTenthAmpere", "2", {"100", "10"}, {" .1000000014901161 ", " 1 "}},
    {"PowerNoVoltage", "2", {"100", "0"}, {" 0 ", " 0 "}},
    {"PowerNegativeResistance", "2", {"-100", "10"}, {"-.1000000014901161 ", "-1 "}},
    {"PowerOracleThird", "2", {"3", "10"}, {" 3.333333253860474 ", " 33.33333206176758 "}},
    {"PowerOracleMicroampere", "2", {"1E6", "1"}, {" 9.999999974752427E-007 ", " 9.999999974752427E-007 "}},
    {"PowerOracleNegativeVoltage", "2", {"0.3", "-2"}, {"-6.666666507720947 ", " 13.33333301544189 "}},
    // series: R1, R2, U -> Rt, I, U1, U2, P1, P2
    {"SeriesWorked", "3", {"100", "200", "30"}, {" 300 ", " .1000000014901161 ", " 10 ", " 20 ", " 1 ", " 2 "}},
    {"SeriesFirstResistorZero", "3", {"0", "50", "10"}, {" 50 ", " .2000000029802322 ", " 0 ", " 10 ", " 0 ", " 2 "}},
    {"SeriesOracleSmallPowers",
     "3",
     {"3", "7", "1"},
     {" 10 ", " .1000000014901161 ", " .300000011920929 ", " .699999988079071 ", " 3.00000011920929E-002 ",
      " 7.000000029802322E-002 "}},
    {"SeriesOracleNegativeResistance",
     "3",
     {"-100", "50", "10"},
     {"-50 ", "-.2000000029802322 ", " 20 ", "-10 ", "-4 ", " 2 "}},
    // parallel: U, R1, R2 -> Rt, I, I1, I2, P1, P2
    {"ParallelWorked", "4", {"12", "6", "3"}, {" 2 ", " 6 ", " 2 ", " 4 ", " 24 ", " 48 "}},
    {"ParallelEqualResistors", "4", {"10", "10", "10"}, {" 5 ", " 2 ", " 1 ", " 1 ", " 10 ", " 10 "}},
    {"ParallelOracleSevenths",
     "4",
     {"5", "3", "7"},
     {" 2.099999904632568 ", " 2.380952596664429 ", " 1.666666626930237 ", " .7142857313156128 ", " 8.333333015441895 ",
      " 3.571428775787354 "}},
    {"ParallelOracleNegativeResistance",
     "4",
     {"9", "-4", "6"},
     {"-12 ", "-.75 ", "-2.25 ", " 1.5 ", "-20.25 ", " 13.5 "}},
};

class ResistorCalculations : public ::testing::TestWithParam<Calculation> {};

TEST_P(ResistorCalculations, ResultLinesShowTheStoredValues) {
  const Calculation& c = GetParam();
  ScriptedKeyboard keys;
  fromTitle(keys, std::string("1") + c.menuKey);
  typeAhead(keys, c.typed);
  const Outcome out = runWhole(keys);
  const std::vector<ResultLine>& lines = linesOf(c.menuKey);
  ASSERT_EQ(lines.size(), c.numbers.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(trimmedRow(out.grid, lines[k].row), lines[k].label + c.numbers[k] + lines[k].unit)
        << "row " << lines[k].row;
  }
}

INSTANTIATE_TEST_SUITE_P(WorkedAndOracleCases, ResistorCalculations, ::testing::ValuesIn(kCalculations),
                         caseName<Calculation>);

// A failing statement, seen at the moment it fails: the screen runs under a
// trap of the test's own, so the screen is not cleared by the input-error
// screen and shows everything written before the failure.
struct Failure {
  const char* name;
  void (*screen)();
  std::vector<std::string> typed;
  ErrorNumber error;
  int lastRowWritten;  // rows below it stay blank
};
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

void noTarget() {}

const Failure kFailures[] = {
    // power: the current fails before any result line, the power after the
    // current and the power's label are on the screen
    {"PowerZeroResistance", showResistorPower, {"0", "10"}, ErrorNumber::DivisionByZero, 8},
    {"PowerEmptyResistance", showResistorPower, {"", "10"}, ErrorNumber::DivisionByZero, 8},
    {"PowerLettersForResistance", showResistorPower, {"abc", "10"}, ErrorNumber::DivisionByZero, 8},
    {"PowerZeroByZero", showResistorPower, {"0", "0"}, ErrorNumber::DivisionByZero, 8},
    {"PowerCurrentTooLarge", showResistorPower, {"1E-30", "1E30"}, ErrorNumber::Overflow, 8},
    {"PowerPowerTooLarge", showResistorPower, {"1E-20", "1E18"}, ErrorNumber::Overflow, 11},
    {"PowerTypedValueTooLarge", showResistorPower, {"1E39"}, ErrorNumber::Overflow, 7},
    // series: every computation comes before the first result line
    {"SeriesBothZero", showSeriesResistors, {"0", "0", "10"}, ErrorNumber::DivisionByZero, 12},
    {"SeriesOppositeResistances", showSeriesResistors, {"100", "-100", "10"}, ErrorNumber::DivisionByZero, 12},
    {"SeriesTotalTooLarge", showSeriesResistors, {"3E38", "3E38", "1"}, ErrorNumber::Overflow, 12},
    {"SeriesPowerTooLarge", showSeriesResistors, {"1", "1", "2E38"}, ErrorNumber::Overflow, 12},
    // parallel: R2 = 0, R1 = 0 (or empty), R2 = -R1, and an overflow
    {"ParallelSecondZero", showParallelResistors, {"10", "5", "0"}, ErrorNumber::DivisionByZero, 12},
    {"ParallelFirstEmpty", showParallelResistors, {"10", "", "5"}, ErrorNumber::DivisionByZero, 12},
    {"ParallelOppositeResistances", showParallelResistors, {"10", "100", "-100"}, ErrorNumber::DivisionByZero, 12},
    {"ParallelCurrentTooLarge", showParallelResistors, {"1E30", "1E-30", "1"}, ErrorNumber::Overflow, 12},
};

class ResistorFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(ResistorFailures, NothingIsWrittenAfterTheFailingStatement) {
  const Failure& f = GetParam();
  ScriptedKeyboard keys;
  typeAhead(keys, f.typed);
  std::optional<ErrorNumber> raised;
  const Outcome out = drive(keys, [&] {
    armErrorTrap(noTarget);
    try {
      f.screen();
    } catch (const TrappedFailure& failure) {
      raised = failure.error;
    }
  });
  ASSERT_TRUE(raised.has_value()) << "no failure raised; the screen:\n" << out.dump();
  EXPECT_EQ(static_cast<int>(*raised), static_cast<int>(f.error));
  EXPECT_FALSE(trimmedRow(out.grid, f.lastRowWritten).empty()) << out.dump();
  for (int row = f.lastRowWritten + 1; row <= kRows; ++row) {
    EXPECT_TRUE(trimmedRow(out.grid, row).empty()) << "row " << row << " written after the failure:\n" << out.dump();
  }
  EXPECT_EQ(out.cursor, (Cursor{f.lastRowWritten + 1, 1, false}));
}

INSTANTIATE_TEST_SUITE_P(EachScreen, ResistorFailures, ::testing::ValuesIn(kFailures), caseName<Failure>);

// From the real program: the failure shows the blinking input-error screen,
// and the key that closes it, even a menu choice, leads to the main menu.
struct Recovery {
  const char* name;
  const char* menuKey;
  std::vector<std::string> typed;
};
void PrintTo(const Recovery& c, std::ostream* os) { *os << c.name; }

const Recovery kRecoveries[] = {
    {"Power", "2", {"0", "10"}},
    {"Series", "3", {"100", "-100", "10"}},
    {"Parallel", "4", {"10", "0", "5"}},
};

class ResistorRecovery : public ::testing::TestWithParam<Recovery> {};

TEST_P(ResistorRecovery, InputErrorScreenThenMainMenu) {
  const Recovery& r = GetParam();
  ScriptedKeyboard keys;
  fromTitle(keys, std::string("1") + r.menuKey);
  typeAhead(keys, r.typed);
  const Outcome error = runWhole(keys);
  EXPECT_EQ(trimmedRow(error.grid, 3), " FOUTE INVOER......PROBEER OPNIEUW");
  EXPECT_EQ(trimmedRow(error.grid, 6), "Druk toets.....");
  EXPECT_EQ(error.grid[2][1].attr, 0x8E) << "blinking yellow";
  for (int row = 7; row <= kRows; ++row) EXPECT_TRUE(trimmedRow(error.grid, row).empty()) << "row " << row;

  ScriptedKeyboard again;
  fromTitle(again, std::string("1") + r.menuKey);
  typeAhead(again, r.typed).type("1");
  const Outcome after = runWhole(again);
  EXPECT_TRUE(showsMainMenu(after.grid, after.cursor)) << after.dump();
  EXPECT_EQ(after.attribute, 0x0A);
}

INSTANTIATE_TEST_SUITE_P(EachScreen, ResistorRecovery, ::testing::ValuesIn(kRecoveries), caseName<Recovery>);

// Every failure of a run is trapped alike: a second one after the recovery
// leads to the input-error screen again, and the program goes on.
TEST(ResistorGroup, SecondFailureInTheSameRunIsTrappedAgain) {
  ScriptedKeyboard keys;
  fromTitle(keys, "12");
  typeAhead(keys, {"0", "10"}).type(" ").type("1").typeAtWait("2");
  typeAhead(keys, {"", ""}).type(" ").type("1").typeAtWait("2");
  typeAhead(keys, {"100", "10"});
  const Outcome out = runWhole(keys);
  expectScreen(out, "resistor_power.txt");
}

}  // namespace
}  // namespace kap::test
