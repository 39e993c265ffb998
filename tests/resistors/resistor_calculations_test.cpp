// The results of the three calculation screens, read from their result
// lines, and what a failing calculation leaves behind.

#include <string>
#include <vector>

#include "resistors/resistors.hpp"
#include "tests/support/calculation_cases.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {
namespace {

// Where each screen writes its results when every typed value fits on its
// row, with the texts around each number.
const CalculationScreen kPower{"Power",
                               "12",
                               showResistorPower,
                               {
                                   {10, " De stroom door de weerstand is ", " Ampere"},
                                   {12, "is ", " Watt"},
                               }};
const CalculationScreen kSeries{"Series",
                                "13",
                                showSeriesResistors,
                                {
                                    {14, "De totale weerstand is: ", "Ω"},
                                    {15, "De totale stroom is: ", " Ampére"},
                                    {16, "De spanning over R1 is: ", " Volt"},
                                    {17, "De spanning over R2 is: ", " Volt"},
                                    {18, "Vermogensdissipatie in R1 is: ", " Watt"},
                                    {19, "vermogensdissipatie in R2 is: ", " Watt"},
                                }};
const CalculationScreen kParallel{"Parallel",
                                  "14",
                                  showParallelResistors,
                                  {
                                      {14, "Totale weerstand is: ", " Ω"},
                                      {15, "totale stroom is: ", " Ampère"},
                                      {16, "stroom door R1 is: ", " Ampère"},
                                      {17, "stroom door R2 is: ", " Ampère"},
                                      {18, "Vermogensdissipatie R1 is: ", " Watt"},
                                      {19, "Vermogensdissipatie R2 is: ", " Watt"},
                                  }};

// The first cases are the worked examples of the screens; the ones marked
// "oracle" were computed apart from the program, with exact fractions and
// each stored value rounded to the nearest 32-bit float (ties to even).
const ResultCase kResults[] = {
    // power: R, U -> I, P
    {"PowerOneTenthAmpere", &kPower, {"100", "10"}, {" .1000000014901161 ", " 1 "}},
    {"PowerNoVoltage", &kPower, {"100", "0"}, {" 0 ", " 0 "}},
    {"PowerNegativeResistance", &kPower, {"-100", "10"}, {"-.1000000014901161 ", "-1 "}},
    {"PowerOracleThird", &kPower, {"3", "10"}, {" 3.333333253860474 ", " 33.33333206176758 "}},
    {"PowerOracleMicroampere", &kPower, {"1E6", "1"}, {" 9.999999974752427E-007 ", " 9.999999974752427E-007 "}},
    {"PowerOracleNegativeVoltage", &kPower, {"0.3", "-2"}, {"-6.666666507720947 ", " 13.33333301544189 "}},
    // series: R1, R2, U -> Rt, I, U1, U2, P1, P2
    {"SeriesWorked", &kSeries, {"100", "200", "30"}, {" 300 ", " .1000000014901161 ", " 10 ", " 20 ", " 1 ", " 2 "}},
    {"SeriesFirstResistorZero",
     &kSeries,
     {"0", "50", "10"},
     {" 50 ", " .2000000029802322 ", " 0 ", " 10 ", " 0 ", " 2 "}},
    {"SeriesOracleSmallPowers",
     &kSeries,
     {"3", "7", "1"},
     {" 10 ", " .1000000014901161 ", " .300000011920929 ", " .699999988079071 ", " 3.00000011920929E-002 ",
      " 7.000000029802322E-002 "}},
    {"SeriesOracleNegativeResistance",
     &kSeries,
     {"-100", "50", "10"},
     {"-50 ", "-.2000000029802322 ", " 20 ", "-10 ", "-4 ", " 2 "}},
    // parallel: U, R1, R2 -> Rt, I, I1, I2, P1, P2
    {"ParallelWorked", &kParallel, {"12", "6", "3"}, {" 2 ", " 6 ", " 2 ", " 4 ", " 24 ", " 48 "}},
    {"ParallelEqualResistors", &kParallel, {"10", "10", "10"}, {" 5 ", " 2 ", " 1 ", " 1 ", " 10 ", " 10 "}},
    {"ParallelOracleSevenths",
     &kParallel,
     {"5", "3", "7"},
     {" 2.099999904632568 ", " 2.380952596664429 ", " 1.666666626930237 ", " .7142857313156128 ", " 8.333333015441895 ",
      " 3.571428775787354 "}},
    {"ParallelOracleNegativeResistance",
     &kParallel,
     {"9", "-4", "6"},
     {"-12 ", "-.75 ", "-2.25 ", " 1.5 ", "-20.25 ", " 13.5 "}},
};

INSTANTIATE_TEST_SUITE_P(Resistors, CalculationResults, ::testing::ValuesIn(kResults), resultCaseName);

// power: the current fails before any result line, the power after the
// current and the power's label are on the screen; series and parallel:
// every computation comes before the first result line.
const FailureCase kFailures[] = {
    {"PowerZeroResistance", &kPower, {"0", "10"}, ErrorNumber::DivisionByZero, 9},
    {"PowerEmptyResistance", &kPower, {"", "10"}, ErrorNumber::DivisionByZero, 9},
    {"PowerLettersForResistance", &kPower, {"abc", "10"}, ErrorNumber::DivisionByZero, 9},
    {"PowerZeroByZero", &kPower, {"0", "0"}, ErrorNumber::DivisionByZero, 9},
    {"PowerCurrentTooLarge", &kPower, {"1E-30", "1E30"}, ErrorNumber::Overflow, 9},
    {"PowerPowerTooLarge", &kPower, {"1E-20", "1E18"}, ErrorNumber::Overflow, 12},
    {"PowerTypedValueTooLarge", &kPower, {"1E39"}, ErrorNumber::Overflow, 8},
    {"SeriesBothZero", &kSeries, {"0", "0", "10"}, ErrorNumber::DivisionByZero, 13},
    {"SeriesOppositeResistances", &kSeries, {"100", "-100", "10"}, ErrorNumber::DivisionByZero, 13},
    {"SeriesTotalTooLarge", &kSeries, {"3E38", "3E38", "1"}, ErrorNumber::Overflow, 13},
    {"SeriesPowerTooLarge", &kSeries, {"1", "1", "2E38"}, ErrorNumber::Overflow, 13},
    {"ParallelSecondZero", &kParallel, {"10", "5", "0"}, ErrorNumber::DivisionByZero, 13},
    {"ParallelFirstZero", &kParallel, {"10", "0", "5"}, ErrorNumber::DivisionByZero, 13},
    {"ParallelFirstEmpty", &kParallel, {"10", "", "5"}, ErrorNumber::DivisionByZero, 13},
    {"ParallelOppositeResistances", &kParallel, {"10", "100", "-100"}, ErrorNumber::DivisionByZero, 13},
    {"ParallelCurrentTooLarge", &kParallel, {"1E30", "1E-30", "1"}, ErrorNumber::Overflow, 13},
};

INSTANTIATE_TEST_SUITE_P(Resistors, CalculationFailures, ::testing::ValuesIn(kFailures), failureCaseName);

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
