// The two shapes of a calculation screen's cases, the same for every group:
//
//   ResultCase   lines typed into a screen and the number texts its result
//                rows then show;
//   FailureCase  lines that make the screen fail (a division by zero, a
//                value beyond the 32-bit range) and where it stood then.
//
// A group's test program lists its screens and cases and instantiates the
// two tests below with them (calculation_tests.cpp holds the tests):
//
//   INSTANTIATE_TEST_SUITE_P(Resistors, CalculationResults, ::testing::ValuesIn(kResults),
//                            resultCaseName);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/errors.hpp"

namespace kap::test {

struct ResultLine {
  int row;
  std::string label;  // the text before the number
  std::string unit;   // and after it
};

struct CalculationScreen {
  const char* name;
  const char* menuKeys;  // from the main menu: "12" opens the resistor power screen
  void (*routine)();
  std::vector<ResultLine> results;  // where it writes its numbers, in order
};

struct ResultCase {
  std::string name;  // empty: made from the screen and the typed lines
  const CalculationScreen* screen;
  std::vector<std::string> typed;    // in the order the screen asks
  std::vector<std::string> numbers;  // the number texts, one per result line
};

// Each check of a failure is made with the lines typed ahead and with them
// typed at the prompts:
// - the screen run under a trap of the test's own, which keeps the screen
//   as it stood at the failure: the error raised, the cursor at the start
//   of cursorRow, the last row written where the case says, nothing below;
// - the screen run with no trap armed: the fatal message on the row below
//   the cursor's, with the error number;
// - the whole program: the input-error screen, and the key that closes it
//   (a choice of the main menu, typed ahead or pressed at the wait, or any
//   other key) leads to the main menu, which takes no choice from it.
struct FailureCase {
  std::string name;  // empty: made from the screen and the typed lines
  const CalculationScreen* screen;
  std::vector<std::string> typed;  // up to the line that fails
  ErrorNumber error;
  int cursorRow;           // where the screen's cursor stood at the failure
  int lastRowWritten = 0;  // the last row that is not blank; 0: the row above cursorRow
};

void PrintTo(const ResultCase& c, std::ostream* os);
void PrintTo(const FailureCase& c, std::ostream* os);

// The case's name, or one made of its screen's name and its typed lines.
std::string resultCaseName(const ::testing::TestParamInfo<ResultCase>& info);
std::string failureCaseName(const ::testing::TestParamInfo<FailureCase>& info);

class CalculationResults : public ::testing::TestWithParam<ResultCase> {};
class CalculationFailures : public ::testing::TestWithParam<FailureCase> {};

}  // namespace kap::test
