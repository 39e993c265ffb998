// The number text: 16 significant digits of the stored 32-bit value, its
// three layouts, and printNumber's place on the screen.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "console/number_format.hpp"
#include "tests/console/allocation_count.hpp"
#include "tests/console/console_fixture.hpp"
#include "tests/console/exact_decimal.hpp"

namespace kap::test {
namespace {

struct FormatCase {
  float value;
  const char* text;
};

// Values are the 32-bit values named in the comment; every text was worked
// out by hand from the value's exact decimal expansion.
const FormatCase kFormatCases[] = {
    {0.0f, " 0 "},
    {-0.0f, " 0 "},
    {1.0f, " 1 "},
    {-1.0f, "-1 "},
    {0.5f, " .5 "},
    {-0.5f, "-.5 "},
    {1.0f / 3, " .3333333432674408 "},
    {2.0f / 3, " .6666666865348816 "},
    {0.1f, " .1000000014901161 "},
    {10.0f / 3, " 3.333333253860474 "},
    {3.14159f, " 3.141590118408203 "},
    {100.0f, " 100 "},
    {123.5f, " 123.5 "},
    {1234567.0f, " 1234567 "},
    {12345678.0f, " 12345678 "},
    {1e10f, " 10000000000 "},
    {1e-3f, " 1.000000047497451E-003 "},
    {0.0625f, " 6.25E-002 "},
    {2.5e-7f, " 2.499999993688107E-007 "},
    {-2.5e-7f, "-2.499999993688107E-007 "},
    {1e16f, " 1.000000027256422E+016 "},
    {3.4e38f, " 3.399999952144364E+038 "},
    // 1000.0001220703125 scales to exactly 1000000122070312.5: a tie, to even.
    {1000.0001220703125f, " 1000.000122070312 "},
    // Ties that go up, to the even neighbour, in several decades.
    {1000.0003662109375f, " 1000.000366210938 "},          // 1000 + 3 * 2^-13
    {1.0000152587890625f, " 1.000015258789062 "},          // 1 + 2^-16, down
    {1.0000457763671875f, " 1.000045776367188 "},          // 1 + 3 * 2^-16, up
    {100.00018310546875f, " 100.0001831054688 "},          // 100 + 3 * 2^-14
    {0.50000762939453125f, " .5000076293945312 "},         // 0.5 + 2^-17
    {5.9604644775390625e-8f, " 5.960464477539062E-008 "},  // 2^-24
    // The neighbours of 0.1 and of 10^16.
    {0.099999994039535522f, " 9.999999403953552E-002 "},
    {9999999198822400.0f, " 9999999198822400 "},
    // Whole numbers keep all their digits up to 16.
    {16777215.0f, " 16777215 "},
    {1e15f, " 999999986991104 "},
    {4503599627370496.0f, " 4503599627370496 "},            // 2^52
    {18446744073709551616.0f, " 1.844674407370955E+019 "},  // 2^64
    {8388607.5f, " 8388607.5 "},
    {1.00000011920928955f, " 1.00000011920929 "},  // 1 + 2^-23
    {0.99999994039535522f, " .9999999403953552 "},
    {0.0009765625f, " 9.765625E-004 "},  // 2^-10
    {0.01f, " 9.999999776482582E-003 "},
    // The ends of the range.
    {FLT_MAX, " 3.402823466385289E+038 "},
    {-FLT_MAX, "-3.402823466385289E+038 "},
    {FLT_MIN, " 1.175494350822288E-038 "},
    {std::numeric_limits<float>::denorm_min(), " 1.401298464324817E-045 "},
};

TEST(FormatNumber, WorkedExamplesAndEdges) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(formatNumber(c.value).view(), c.text) << "value " << std::hexfloat << c.value;
  }
}

TEST(FormatNumber, WholeNumbersOfTheErrorMessage) {
  EXPECT_EQ(formatNumber(11).view(), " 11 ");
  EXPECT_EQ(formatNumber(2050).view(), " 2050 ");
  EXPECT_EQ(formatNumber(123456789).view(), " 123456789 ");
}

TEST(FormatNumber, NotFiniteHasNoText) {
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()).view(), "");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()).view(), "");
}

TEST(FormatNumber, AllocatesNothing) {
  const long before = allocationCount();
  std::size_t total = 0;
  for (const FormatCase& c : kFormatCases) total += formatNumber(c.value).length;
  EXPECT_EQ(allocationCount(), before);
  EXPECT_GT(total, 0u);
}

// --- An exact reference ----------------------------------------------------

enum class Layout { Whole, Fixed, Exponent };

struct ReadBack {
  bool negative = false;
  Layout layout = Layout::Whole;
  bool integerDigits = false;  // fixed point: digits before the point
  char exponentSign = 0;
  Decimal value;  // normalized
};

bool allDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Reads a number text back, checking its form on the way: sign character,
// body, one trailing space; no trailing zeros after a point; an exponent of
// exactly three digits; no leading zeros.
std::optional<ReadBack> readBack(std::string_view t) {
  if (t.size() < 3 || t.size() > 24 || t.back() != ' ' || (t[0] != ' ' && t[0] != '-')) return std::nullopt;
  ReadBack r;
  r.negative = t[0] == '-';
  std::string_view body = t.substr(1, t.size() - 2);
  int exponent = 0;
  if (const auto e = body.find('E'); e != std::string_view::npos) {
    const std::string_view ex = body.substr(e + 1);
    if (ex.size() != 4 || (ex[0] != '+' && ex[0] != '-') || !allDigits(ex.substr(1))) return std::nullopt;
    r.layout = Layout::Exponent;
    r.exponentSign = ex[0];
    exponent = std::stoi(std::string(ex.substr(1))) * (ex[0] == '-' ? -1 : 1);
    body = body.substr(0, e);
    if (body.empty() || body[0] < '1' || body[0] > '9' || (body.size() > 1 && body[1] != '.')) return std::nullopt;
  }
  std::string digits(body);
  if (const auto p = body.find('.'); p != std::string_view::npos) {
    if (r.layout == Layout::Whole) r.layout = Layout::Fixed;
    const std::string_view intPart = body.substr(0, p), frac = body.substr(p + 1);
    if (!allDigits(frac) || frac.back() == '0' || (!intPart.empty() && !allDigits(intPart))) return std::nullopt;
    if (intPart.size() > 1 && intPart[0] == '0') return std::nullopt;
    if (intPart == "0") return std::nullopt;  // no "0" before the point
    r.integerDigits = !intPart.empty();
    digits = std::string(intPart) + std::string(frac);
    exponent -= static_cast<int>(frac.size());
  } else if (!allDigits(body) || (body.size() > 1 && body[0] == '0')) {
    return std::nullopt;
  }
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return std::nullopt;
  r.value = normalized(Decimal{digits.substr(first), exponent});
  return r;
}

// Checks one nonzero finite value against its exact decimal expansion.
void expectExact(float v) {
  const std::string text(formatNumber(v).view());
  SCOPED_TRACE(::testing::Message() << std::hexfloat << v << " gave \"" << text << "\"");
  const auto r = readBack(text);
  ASSERT_TRUE(r.has_value()) << "malformed number text";
  const double a = std::fabs(static_cast<double>(v));
  EXPECT_EQ(r->negative, v < 0);
  const Decimal exact = exactDecimal(a);
  if (a == std::floor(a) && a < 1e16) {
    EXPECT_EQ(r->layout, Layout::Whole);
    EXPECT_EQ(r->value, normalized(exact));  // every digit
  } else {
    EXPECT_EQ(r->value, normalized(roundHalfEven(exact, 16)));
    if (a >= 1e16) {
      EXPECT_EQ(r->layout, Layout::Exponent);
      EXPECT_EQ(r->exponentSign, '+');
    } else if (a >= 0.1) {
      EXPECT_EQ(r->layout, Layout::Fixed);
      EXPECT_EQ(r->integerDigits, a >= 1);
    } else {
      EXPECT_EQ(r->layout, Layout::Exponent);
      EXPECT_EQ(r->exponentSign, '-');
    }
  }
}

TEST(FormatNumber, MatchesTheExactDecimalOfRandomValues) {
  std::mt19937 rng(20240601);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    if ((bits & 0x7F800000u) == 0x7F800000u || (bits & 0x7FFFFFFFu) == 0) continue;
    expectExact(std::bit_cast<float>(bits));
    if (::testing::Test::HasFailure()) return;
  }
}

// The 32-bit values whose scaled value is exactly halfway between two whole
// numbers: odd multiples of 2^(L-16) in the decade 10^L <= a < 10^(L+1).
// They exist for L from -8 to 3; a sample of each decade, both signs.
TEST(FormatNumber, RoundsEveryKindOfTieToEven) {
  std::mt19937 rng(77);
  int ties = 0;
  for (int L = -8; L <= 3; ++L) {
    const double step = std::ldexp(1.0, L - 16);
    const double lo = std::pow(10.0, L), hi = std::min(std::pow(10.0, L + 1), std::ldexp(1.0, L + 8));
    const auto kMin = static_cast<std::uint64_t>(std::ceil(lo / step));
    const auto kMax = static_cast<std::uint64_t>(std::floor(hi / step));
    std::uniform_int_distribution<std::uint64_t> pick(kMin / 2, kMax / 2);
    for (int i = 0; i < 4000; ++i) {
      const double a = static_cast<double>(2 * pick(rng) + 1) * step;
      const auto f = static_cast<float>(a);
      if (static_cast<double>(f) != a || a < lo || a >= hi) continue;
      const Decimal exact = exactDecimal(a);
      ASSERT_EQ(exact.digits.size(), 17u) << "not a tie";
      ASSERT_EQ(exact.digits.back(), '5') << "not a tie";
      ++ties;
      expectExact(i % 2 == 0 ? f : -f);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(ties, 10000);
}

// --- printNumber -------------------------------------------------------------

TEST_F(ConsoleTest, PrintNumberFollowsTheLineRuleWithItsTrailingSpace) {
  struct Case {
    int col;
    int firstRow, firstCol;
    Cursor after;
  };
  const Case cases[] = {
      {62, 5, 62, {6, 1}},  // 19 codes fill columns 62 to 80
      {63, 6, 1, {6, 20}},  // the trailing space would need column 81
      {1, 5, 1, {5, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    moveTo(5, c.col);
    con.setColor(13);
    printNumber(10.0f / 3);
    EXPECT_EQ(codesAt(grid(), c.firstRow, c.firstCol, 19), " 3.333333253860474 ");
    for (int k = 0; k < 19; ++k) EXPECT_EQ(attrAt(grid(), c.firstRow, c.firstCol + k), 0x0D);
    EXPECT_EQ(cursor(), c.after);
  }
}

TEST_F(ConsoleTest, PrintNumberOfAValueThatIsNotFiniteWritesNothingAndRaisesError6) {
  for (const float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
    moveTo(4, 70);
    const Grid before = grid();
    armErrorTrap([] {});
    try {
      printNumber(v);
      ADD_FAILURE() << "printNumber returned";
    } catch (const TrappedFailure& f) {
      EXPECT_EQ(f.error, ErrorNumber::Overflow);
    }
    EXPECT_EQ(grid(), before);
    EXPECT_EQ(cursor(), (Cursor{4, 70, false}));
  }
}

TEST_F(ConsoleTest, PrintNumberAfterABreakWritesNothing) {
  moveTo(2, 5);
  const Grid before = grid();
  keys.requestBreakNow();
  EXPECT_THROW(printNumber(42.0f), RunEnded);
  EXPECT_EQ(grid(), before);
}

}  // namespace
}  // namespace kap::test
