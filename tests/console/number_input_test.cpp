// Typed numbers: what a typed line reads as, its rounding to the 32-bit
// value, the range failure, and the prompt of inputNumber.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "console/errors.hpp"
#include "console/number_input.hpp"
#include "tests/console/allocation_count.hpp"
#include "tests/console/console_fixture.hpp"
#include "tests/console/exact_decimal.hpp"

namespace kap::test {
namespace {

constexpr std::optional<float> kError6 = std::nullopt;

struct TypedCase {
  const char* line;
  std::optional<float> value;  // nothing: error 6
};

// The longest lines that can be typed: 255 codes.
const std::string kDigits255(255, '7');
const std::string kFraction255 = "." + std::string(253, '0') + "1";

// The expected values are float literals, which the compiler rounds to the
// nearest 32-bit value; ties and boundaries are written out exactly.
const TypedCase kTypedCases[] = {
    // Lenient reading: the number ends at the first code that does not fit.
    {"", 0.0f},
    {"   42", 42.0f},
    {"\t\n 7", 7.0f},
    {"42abc", 42.0f},
    {"abc", 0.0f},
    {"1,5", 1.0f},
    {"1.5", 1.5f},
    {".5", 0.5f},
    {"-.5", -0.5f},
    {"+3", 3.0f},
    {"- 3", 0.0f},
    {"1.2.3", 1.2f},
    {"1 000", 1.0f},
    {"-", 0.0f},
    {".", 0.0f},
    {"-.", 0.0f},
    {"-7.25", -7.25f},
    // Exponents.
    {"1e-6", 1e-6f},
    {"10e-6", 1e-5f},
    {"1D3", 1000.0f},
    {"1d3", 1000.0f},
    {"2E+2", 200.0f},
    {"2e-2", 0.02f},
    {"1.E2", 100.0f},
    {"5E", 0.0f},
    {"2E+", 0.0f},
    {"5Ex", 0.0f},
    {"E5", 0.0f},
    {".E5", 0.0f},
    {"1E 5", 0.0f},
    {"1E0000000000000002", 100.0f},  // the exponent's value counts, not its length
    // At most 18 digits, leading zeros and zeros after the point counted.
    {"123456789012345678", 123456789012345678.0f},
    {"000000000000000001", 1.0f},
    {"0000000000000000001", 0.0f},
    {"0.000000000000000001", 0.0f},
    {"0.00000000000000001", 1e-17f},
    {"0.5000000298023223876953125", 0.0f},  // an exact tie, but 25 digits
    {kDigits255.c_str(), 0.0f},
    {kFraction255.c_str(), 0.0f},
    // Exponent limits: digits above 324, or a decimal exponent beyond 306.
    {"1E325", 0.0f},
    {"1E-325", 0.0f},
    {"1E324", 0.0f},
    {"1E307", 0.0f},
    {"0.1E307", kError6},  // decimal exponent 306: a number, too large
    {"1E306", kError6},
    {"10E305", kError6},
    {"1E-306", 0.0f},    // a number, too small: 0 without failure
    {"0.1E-306", 0.0f},  // decimal exponent -307: no number
    // The 32-bit range.
    {"1E39", kError6},
    {"-5E38", kError6},
    {"3.5E38", kError6},
    {"-3.5E38", kError6},
    {"3.4028235E38", FLT_MAX},
    {"-3.4028235E38", -FLT_MAX},
    {"3.40282356E38", FLT_MAX},
    {"3.4028236E38", kError6},
    // Halfway to 2^128 is 340282356779733661637539395458142568448.
    {"3.40282356779733661E38", FLT_MAX},
    {"3.40282356779733662E38", kError6},
    {"1E-50", 0.0f},
    {"7E-46", 0.0f},                           // under half the smallest subnormal
    {"8E-46", 1.40129846432481707e-45f},       // rounds up to it
    {"1e-40", 9.99994610111476e-41f},          // a subnormal, not a range error
    {"1.1754942E-38", 1.17549421069244e-38f},  // the largest subnormal
    // Rounding to the nearest 32-bit value, halfway cases to the even one.
    {"16777217", 16777216.0f},
    {"16777219", 16777220.0f},
    {"16777217.0000000001", 16777218.0f},
    {"16777216.9999999999", 16777216.0f},
    {"131072.0078125", 131072.0f},
    {"131072.0234375", 131072.03125f},
    // Radix forms: a 16-bit value taken as signed.
    {"&H1F", 31.0f},
    {"&h1f", 31.0f},
    {"&HFFFF", -1.0f},
    {"&H8000", -32768.0f},
    {"&H7FFF", 32767.0f},
    {"&H0000FFFF", -1.0f},
    {"&H10000", 0.0f},
    {"&O17", 15.0f},
    {"&o17", 15.0f},
    {"&Q17", 15.0f},
    {"&q17", 15.0f},
    {"&17", 15.0f},
    {"&178", 15.0f},
    {"&O177777", -1.0f},
    {"&O200000", 0.0f},
    {"&B101", 5.0f},
    {"&b102", 2.0f},
    {"&B1111111111111111", -1.0f},
    {"&B11111111111111111", 0.0f},
    {"  &H10", 16.0f},
    {"&H1fz", 31.0f},
    {"&9", 0.0f},
    {"&", 0.0f},
    {"&H", 0.0f},
    {"&HG", 0.0f},
    {"& H1", 0.0f},
    {"-&H10", 0.0f},
};

std::string describe(std::optional<float> v) {
  if (!v) return "error 6";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g (%a)", static_cast<double>(*v), static_cast<double>(*v));
  return buf;
}

TEST(TypedNumber, EveryLineThroughInputNumberAndParseNumber) {
  for (const TypedCase& c : kTypedCases) {
    SCOPED_TRACE(::testing::Message() << "typed \"" << c.line << "\", expected " << describe(c.value));
    EXPECT_EQ(describe(parseNumber(c.line)), describe(c.value));

    MemoryDisplay display;
    ScriptedKeyboard keys;
    Console con(display, keys);
    con.startConsole();
    keys.type(c.line).enter();
    armErrorTrap([] {});
    std::optional<float> got;
    try {
      got = inputNumber("Waarde: ");
    } catch (const TrappedFailure& f) {
      EXPECT_EQ(f.error, ErrorNumber::Overflow);
    }
    EXPECT_EQ(describe(got), describe(c.value));
    EXPECT_EQ(keys.remaining(), 0u);
  }
}

// --- Rounding against an exact reference -----------------------------------

std::string digitsString(std::mt19937_64& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

void expectNearest(const std::string& digits, int t) {
  const std::string line = digits + "E" + std::to_string(t);
  SCOPED_TRACE(line);
  EXPECT_EQ(describe(parseNumber(line)), describe(nearestFloat(digits, t)));
}

TEST(TypedNumber, RoundsRandomLinesExactly) {
  std::mt19937_64 rng(4242);
  for (int i = 0; i < 6000; ++i) {
    const int n = 1 + static_cast<int>(rng() % 18);
    // Decimal exponents that reach from below the subnormals to beyond the top.
    const int t = -48 - n + static_cast<int>(rng() % 92);
    expectNearest(digitsString(rng, n), t);
    if (::testing::Test::HasFailure()) return;
  }
}

// Exact midpoints between neighbouring 32-bit values that fit in 17 digits,
// and the 18-digit lines one unit of their last place above and below.
TEST(TypedNumber, RoundsHalfwayCasesToEven) {
  std::mt19937 rng(99);
  int ties = 0;
  for (int i = 0; i < 20000 && ties < 1500; ++i) {
    const std::uint32_t bits = 0x48000000u + static_cast<std::uint32_t>(rng() % 0x15000000u);  // 2^17 .. 2^59
    const double lo = std::bit_cast<float>(bits), hi = std::bit_cast<float>(bits + 1);
    const Decimal mid = normalized(exactDecimal((lo + hi) / 2));
    if (mid.digits.size() > 17) continue;
    ++ties;
    const auto even = std::bit_cast<float>(bits % 2 == 0 ? bits : bits + 1);
    const std::string tie = mid.digits + "E" + std::to_string(mid.exponent);
    EXPECT_EQ(describe(parseNumber(tie)), describe(even)) << tie;
    expectNearest(mid.digits + "1", mid.exponent - 1);  // just above
    std::string below = mid.digits;                     // just below: ...(d-1)9
    --below.back();
    below += '9';
    expectNearest(below, mid.exponent - 1);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GE(ties, 1000);
}

TEST(TypedNumber, ParseNumberAllocatesNothing) {
  const long before = allocationCount();
  int nonzero = 0;
  for (const TypedCase& c : kTypedCases) nonzero += parseNumber(c.line).value_or(0.0f) != 0.0f;
  EXPECT_EQ(allocationCount(), before);
  EXPECT_GT(nonzero, 0);
}

// --- inputNumber on the screen ---------------------------------------------

TEST_F(ConsoleTest, PromptIsWrittenWithoutTheLineRule) {
  moveTo(3, 70);
  con.setColor(10);
  keys.type("5").enter();
  EXPECT_EQ(inputNumber("Weerstand in Ohm: "), 5.0f);  // 18 codes from column 70
  EXPECT_EQ(codesAt(grid(), 3, 70, 11), "Weerstand i");
  EXPECT_EQ(rowCodes(grid(), 4), "n Ohm: 5");
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(attrAt(grid(), 4, c), 0x0A);  // prompt and echo alike
  EXPECT_EQ(cursor(), (Cursor{5, 1, false}));                          // the line end after Enter, cursor hidden
}

TEST_F(ConsoleTest, QuestionMarkFollowsTheOnePromptThatAsksForIt) {
  moveTo(2, 1);
  keys.type("1e-6").enter();
  EXPECT_EQ(inputNumber("Condensatorwaarde in Farad: ", true), 1e-6f);
  keys.type("7").enter();
  EXPECT_EQ(inputNumber("Frequentie in Hz: "), 7.0f);
  EXPECT_EQ(rowCodes(grid(), 2), "Condensatorwaarde in Farad: ? 1e-6");
  EXPECT_EQ(rowCodes(grid(), 3), "Frequentie in Hz: 7");
}

TEST_F(ConsoleTest, CursorIsShownAtTheInputPositionOnlyWhileTyping) {
  moveTo(6, 1);
  keys.type("12");
  EXPECT_THROW(inputNumber("R = "), ScriptExhausted);  // waiting for the third key
  EXPECT_EQ(display.cursor, (Cursor{6, 7, true}));
  EXPECT_EQ(rowCodes(display.grid, 6), "R = 12");
}

TEST_F(ConsoleTest, PromptIgnoresABreakThatTheFirstKeyWaitActsOn) {
  moveTo(4, 1);
  keys.type("9").enter();
  keys.requestBreakNow();
  EXPECT_THROW(inputNumber("U = "), RunEnded);
  EXPECT_EQ(codesAt(grid(), 4, 1, 6), "U =   ");
  EXPECT_EQ(cursor(), (Cursor{4, 5, true}));
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(ConsoleTest, TooLargeValueFailsAfterTheLineEnd) {
  moveTo(8, 1);
  keys.type("3.5E38").enter().type("x");
  armErrorTrap([] {});
  const int line = __LINE__ + 2;
  try {
    (void)inputNumber("C = ");
    FAIL() << "no failure";
  } catch (const TrappedFailure& f) {
    EXPECT_EQ(f.error, ErrorNumber::Overflow);
    EXPECT_EQ(f.location, line);
  }
  EXPECT_EQ(rowCodes(grid(), 8), "C = 3.5E38");
  EXPECT_EQ(cursor(), (Cursor{9, 1, false}));
  EXPECT_EQ(con.readKey(), "x");  // the key typed ahead is still there
}

TEST_F(ConsoleTest, TooLargeValueWithNoTrapIsTheFatalMessage) {
  moveTo(8, 1);
  keys.type("1E39").enter();
  const int line = __LINE__ + 1;
  EXPECT_THROW((void)inputNumber("C = "), RunEnded);
  EXPECT_EQ(rowCodes(grid(), 8), "C = 1E39");
  EXPECT_EQ(rowCodes(grid(), 10), "Error 6  at pgm-ctr: " + std::to_string(line));
}

}  // namespace
}  // namespace kap::test
