// The coil's two calculations: typed lines to the number text on the result
// line, and the failures that lead to the input-error screen.
#include "coils/coils.hpp"
#include "tests/support/calculation_cases.hpp"

namespace kap::test {
namespace {

// The key text "31" holds the main-menu key 3 and the coil-menu key 1. Row 15 is checked as label,
// number, then unit, and the number's text brings its own sign place and closing blank.
const CalculationScreen kAirCoil{"AirCoil", "31", showAirCoilInductance, {{15, "Zelfinductie is ", " µH"}}};
// The unit stands in the label, so nothing follows the number on row 9.
const CalculationScreen kReactance{"Reactance", "32", showInductiveReactance, {{9, "Reactantie in Ω is: ", ""}}};

// Lengths, diameters and turns; frequencies and inductances. 1000 and 0.01
// tell the 64-bit constant 3.14159 apart from its 32-bit rounding (which
// would give 62.83180236816406).
const ResultCase kResults[] = {
    {"", &kAirCoil, {"10", "2", "100"}, {" 34.72222137451172 "}},
    {"", &kAirCoil, {"5", "1", "50"}, {" 4.340277671813965 "}},
    {"", &kAirCoil, {"10", "2", "0"}, {" 0 "}},
    {"", &kAirCoil, {"10", "2", ""}, {" 0 "}},  // an empty line reads as 0
    {"", &kAirCoil, {"0", "2", "3"}, {" .5 "}},
    {"", &kAirCoil, {"2.5", "0.8", "37"}, {" 2.932262420654297 "}},
    {"", &kAirCoil, {"-1", "1", "10"}, {"-1.388888835906982 "}},
    {"", &kAirCoil, {"0.5", "3", "1000"}, {" 55555.5546875 "}},
    {"", &kAirCoil, {"100", "0.1", "1"}, {" 9.256174280380947E-007 "}},
    {"", &kAirCoil, {"1e-3", "1e-3", "1"}, {" 6.94444497639779E-006 "}},
    {"", &kAirCoil, {"1", "1e10", "1e10"}, {" 2.777777662164079E+028 "}},
    {"", &kReactance, {"50", "1"}, {" 314.1589965820312 "}},
    {"", &kReactance, {"1000", "0.01"}, {" 62.8317985534668 "}},
    {"", &kReactance, {"0", "5"}, {" 0 "}},
    {"", &kReactance, {"50", "0"}, {" 0 "}},
    {"", &kReactance, {"-50", "1"}, {"-314.1589965820312 "}},
    {"", &kReactance, {"60", "-0.25"}, {"-94.24770355224609 "}},
    {"", &kReactance, {"1e6", "1e-6"}, {" 6.283179759979248 "}},
    {"", &kReactance, {"2.4e9", "3.3e-9"}, {" 49.76278686523438 "}},
};

// The suite's tests run for this table only because of this line. googletest needs the names from
// resultCaseName to be unique.
INSTANTIATE_TEST_SUITE_P(Coils, CalculationResults, ::testing::ValuesIn(kResults), resultCaseName);

// The last number is the row of the cursor at the failure. A typed value that is too large stops
// at the line below its own prompt, so 1E39 as length gives row 12 and needs no further lines,
// while a failing formula stops below the last prompt. The expected inductances fit D²N² / (36 (D
// + 3l)), so l = 1 with D = -3 makes the divisor 0.
const FailureCase kFailures[] = {
    {"AirCoilLengthAndDiameterZero", &kAirCoil, {"0", "0", "5"}, ErrorNumber::DivisionByZero, 14},
    {"AirCoilZeroByZero", &kAirCoil, {"0", "0", "0"}, ErrorNumber::DivisionByZero, 14},
    {"AirCoilDiameterMinusThreeLengths", &kAirCoil, {"1", "-3", "7"}, ErrorNumber::DivisionByZero, 14},
    {"AirCoilNoNumbersForLengthAndDiameter", &kAirCoil, {"abc", "xyz", "3"}, ErrorNumber::DivisionByZero, 14},
    {"AirCoilEmptyLines", &kAirCoil, {"", "", ""}, ErrorNumber::DivisionByZero, 14},
    {"AirCoilQuotientTooLarge", &kAirCoil, {"1", "1e20", "1e20"}, ErrorNumber::Overflow, 14},
    {"AirCoilTypedLengthTooLarge", &kAirCoil, {"1E39"}, ErrorNumber::Overflow, 12},
    {"AirCoilTypedTurnsTooLarge", &kAirCoil, {"1", "1", "-5E38"}, ErrorNumber::Overflow, 14},
    {"ReactanceProductTooLarge", &kReactance, {"1e38", "10"}, ErrorNumber::Overflow, 8},
    {"ReactanceNegativeProductTooLarge", &kReactance, {"-3e38", "1"}, ErrorNumber::Overflow, 8},
    {"ReactanceTypedFrequencyTooLarge", &kReactance, {"3.5E38"}, ErrorNumber::Overflow, 7},
};

// The case names become part of the test names, so they have to stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Coils, CalculationFailures, ::testing::ValuesIn(kFailures), failureCaseName);

}  // namespace
}  // namespace kap::test
