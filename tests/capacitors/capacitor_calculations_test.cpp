// The three capacitor calculations: typed lines to the exact number text on
// the result line, and the failures that lead to the input-error screen.
#include "capacitors/capacitors.hpp"
#include "tests/support/calculation_cases.hpp"

namespace kap::test {
namespace {

const CalculationScreen kSeries{"Series", "21", showSeriesCapacitors, {{12, "De totale capaciteit is: ", ""}}};
const CalculationScreen kReactance{
    "Reactance", "22", showCapacitiveReactance, {{13, "De reactantie bij ingevoerde waarden is: ", ""}}};
const CalculationScreen kRc{"Rc", "23", showRcTimeConstant, {{17, "tijdconstante is: ", " seconden"}}};

// The first group are the known worked values of each screen; the second
// were computed independently with exact rational arithmetic (each stored
// value rounded to the nearest 32-bit float, the products at a 64-bit
// significand).
const ResultCase kResults[] = {
    {"", &kSeries, {"10", "10"}, {" 5 "}},
    {"", &kSeries, {"1", "1"}, {" .5 "}},
    {"", &kSeries, {"0", "5"}, {" 0 "}},
    {"", &kSeries, {"100", "47"}, {" 31.9727897644043 "}},
    {"", &kSeries, {"-10", "-10"}, {"-5 "}},
    {"", &kReactance, {"50", "10e-6"}, {" 318.3192749023438 "}},  // with pi as 3.1415, not 3.14159
    {"", &kReactance, {"1000", "1e-6"}, {" 159.1596374511719 "}},
    {"", &kReactance, {"-50", "10e-6"}, {"-318.3192749023438 "}},
    {"", &kRc, {"1e3", "1e-6"}, {" 1.000000047497451E-003 "}},
    {"", &kRc, {"10000", "100e-6"}, {" 1 "}},
    {"", &kRc, {"0", "5"}, {" 0 "}},

    {"", &kSeries, {"3.3", "2.2"}, {" 1.320000052452087 "}},
    {"", &kSeries, {"4.7", "-2.2"}, {"-4.136000156402588 "}},
    {"", &kSeries, {"1e-12", "2.2e-12"}, {" 6.874999701478313E-013 "}},
    {"", &kSeries, {".1", ".2"}, {" 6.666667014360428E-002 "}},
    {"", &kSeries, {"3.3", "8.2"}, {" 2.353043556213379 "}},  // sum and product kept wide
    {"", &kSeries, {"2.2", "47"}, {" 2.10162615776062 "}},
    {"", &kReactance, {"60", "4.7e-6"}, {" 564.3958740234375 "}},
    {"", &kReactance, {"1e6", "100e-12"}, {" 1591.596313476562 "}},
    {"", &kReactance, {"2.5E3", "3.3e-9"}, {" 19292.076171875 "}},
    {"", &kReactance, {"1", "1"}, {" .1591596305370331 "}},
    {"", &kReactance, {"60", "3.3e-6"}, {" 803.8365478515625 "}},  // 3.1415 kept wide, not as a 32-bit value
    {"", &kReactance, {"50", "100e-12"}, {" 31831926 "}},
    {"", &kRc, {"4700", "2.2e-6"}, {" 1.03399995714426E-002 "}},
    {"", &kRc, {"-1000", "1e-6"}, {"-1.000000047497451E-003 "}},
    {"", &kRc, {"1e20", "1e18"}, {" 9.999999680285692E+037 "}},
    {"", &kRc, {".1", ".1"}, {" 1.000000070780516E-002 "}},
};

INSTANTIATE_TEST_SUITE_P(Capacitors, CalculationResults, ::testing::ValuesIn(kResults), resultCaseName);

// Each screen writes a blank row under its prompts before it computes.
const FailureCase kFailures[] = {
    {"SeriesZeroByZero", &kSeries, {"0", "0"}, ErrorNumber::DivisionByZero, 12, 10},
    {"SeriesSumZero", &kSeries, {"10", "-10"}, ErrorNumber::DivisionByZero, 12, 10},
    {"SeriesNoNumbers", &kSeries, {"abc", "x"}, ErrorNumber::DivisionByZero, 12, 10},  // lines that hold no number read
                                                                                       // as 0
    {"", &kSeries, {"3e38", "-2.9e38"}, ErrorNumber::Overflow, 12, 10},
    {"", &kReactance, {"0", "10e-6"}, ErrorNumber::DivisionByZero, 13, 11},
    {"", &kReactance, {"50", "0"}, ErrorNumber::DivisionByZero, 13, 11},
    {"", &kReactance, {"", "1e-6"}, ErrorNumber::DivisionByZero, 13, 11},
    {"", &kReactance, {"1e-20", "1e-20"}, ErrorNumber::Overflow, 13, 11},  // 1 / 6.3E-40 is beyond the 32-bit range
    {"", &kRc, {"1e30", "1e30"}, ErrorNumber::Overflow, 17, 15},
    {"", &kRc, {"1e39"}, ErrorNumber::Overflow, 15},  // a typed value too large fails as it is read
};

INSTANTIATE_TEST_SUITE_P(Capacitors, CalculationFailures, ::testing::ValuesIn(kFailures), failureCaseName);

}  // namespace
}  // namespace kap::test
