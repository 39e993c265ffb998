// The software arithmetic itself, on every CPU: the 128-bit helpers in both
// forms, decimal constants against exact quotients, and the special values.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "console/arith.hpp"

namespace kap::test {
namespace {

using wide_detail::U128;

// Checks 64-bit-significand software arithmetic against answers known in advance: the inverse
// operation, a quotient of exactly held whole numbers, or a limit of the format. Most tests are
// tables whose rows compute their results while the table is built; a loop then hands each pair to
// same(), which asks identical() and, on a mismatch, prints the parts. The sign counts, so -0 and
// 0 differ, but two NotANumber values match whatever their other parts, and significand and
// exponent are compared for Finite only. The store test compares float bit patterns instead.
bool identical(Wide a, Wide b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == Wide::Kind::NotANumber) return true;
  if (a.negative() != b.negative()) return false;
  return a.kind() != Wide::Kind::Finite || (a.significand() == b.significand() && a.exponent() == b.exponent());
}

::testing::AssertionResult same(Wide a, Wide b) {
  if (identical(a, b)) return ::testing::AssertionSuccess();
  // std::hex stays in force on the stream until std::dec replaces it, hence the switch before each
  // field: significands come out in hex, exponents in decimal.
  return ::testing::AssertionFailure() << std::hex << "kind " << int(a.kind()) << " sign " << a.negative() << " sig 0x"
                                       << a.significand() << " exp " << std::dec << a.exponent() << " versus kind "
                                       << int(b.kind()) << " sign " << b.negative() << " sig 0x" << std::hex
                                       << b.significand() << " exp " << std::dec << b.exponent();
}

// The portable product and quotient: each checked against the other (a * b
// + r divided by b gives back a and r), and against the compiler's 128-bit
// integers where it has them.
TEST(WideIntegers, PortableProductAndQuotientAgree) {
  // The fixed seed gives the same operands on every run, so a failure can be repeated.
  std::mt19937_64 rng(20261223);
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  for (int i = 0; i < 200000; ++i) {
    // The top bit of b is set, so the divisor is always at least 2^63.
    std::uint64_t a = rng(), b = rng() | (std::uint64_t{1} << 63);
    if (i < 4) {  // the extremes first
      a = i % 2 == 0 ? kMax : 0;
      b = i < 2 ? kMax : std::uint64_t{1} << 63;
    }
    // A shift by 0 to 63 brings in short values of a, which full-width random numbers would almost
    // never give.
    if (i % 7 == 0) a >>= rng() % 64;
    // Brings a below b, as a quotient with a remainder below b needs. Since a % b is at most b -
    // 1, the subtraction cannot wrap. With b = 2^63 and a = 2^64 - 1, a % b is b - 1, so a becomes
    // either b - 1 or 0.
    if (a >= b) a = b - 1 - (rng() % 3 == 0 ? 0 : a % b);
    const U128 p = wide_detail::multiplyPortable(a, b);
    // Every third round takes the largest remainder allowed, where a quotient that is one too high
    // or too low shows up.
    const std::uint64_t r = i % 3 == 0 ? b - 1 : rng() % b;
    // a * b + r < 2^128, since a < b.
    const std::uint64_t lo = p.lo + r;
    // An unsigned sum that wrapped is smaller than either addend, so lo < r is the carry. The
    // resulting hi stays below b, because a * b + r is less than (a + 1) * b, and so the quotient
    // fits in 64 bits.
    const std::uint64_t hi = p.hi + (lo < r ? 1 : 0);
    const auto q = wide_detail::dividePortable(hi, lo, b);
    ASSERT_EQ(q.quotient, a) << a << " " << b << " " << r;
    ASSERT_EQ(q.remainder, r) << a << " " << b << " " << r;
    if constexpr (wide_detail::kNative128) {
      const U128 n = wide_detail::multiply(a, b);
      ASSERT_EQ(n.hi, p.hi);
      ASSERT_EQ(n.lo, p.lo);
      const auto qn = wide_detail::divide(hi, lo, b);
      ASSERT_EQ(qn.quotient, q.quotient);
      ASSERT_EQ(qn.remainder, q.remainder);
    }
    // Any numerator below b * 2^64: quotient * b + remainder gives it back.
    const std::uint64_t nhi = rng() % b, nlo = rng();
    // nhi was reduced modulo b for the same reason: with nhi >= b the quotient would need more
    // than 64 bits.
    const auto d = wide_detail::dividePortable(nhi, nlo, b);
    // Needed beside the rebuilding below: a quotient one too low with a remainder b too high would
    // give the numerator back as well.
    ASSERT_LT(d.remainder, b);
    const U128 back = wide_detail::multiplyPortable(d.quotient, b);
    const std::uint64_t backLo = back.lo + d.remainder;
    ASSERT_EQ(backLo, nlo);
    ASSERT_EQ(back.hi + (backLo < d.remainder ? 1 : 0), nhi);
    if constexpr (wide_detail::kNative128) {
      const auto dn = wide_detail::divide(nhi, nlo, b);
      ASSERT_EQ(dn.quotient, d.quotient);
      ASSERT_EQ(dn.remainder, d.remainder);
    }
  }
}

// A decimal constant is the 64-bit value nearest to it: the same as the
// correctly rounded quotient (or product) of whole numbers that are exact.
TEST(WideConstants, NearestToTheDecimalValue) {
  const struct {
    const char* text;
    Wide constant;
    // Each operand is exact as a float: 314159 is below 2^24, and 1e10 is 5^10 * 2^10 with 5^10 =
    // 9765625. The one division is therefore the only rounding. In the rows near 2^64 neighbouring
    // values lie 2 apart, so 2^64 + 2.5 goes to 2^64 + 2, significand 2^63 + 1.
    Wide exact;
  } cases[] = {
      {"3.14159", 3.14159_wide, Wide::quotient(Wide{314159.0f}, Wide{100000.0f})},
      {"3.1415", 3.1415_wide, Wide::quotient(Wide{31415.0f}, Wide{10000.0f})},
      {"0.1", 0.1_wide, Wide::quotient(Wide{1.0f}, Wide{10.0f})},
      {"1e-6", 1e-6_wide, Wide::quotient(Wide{1.0f}, Wide{1e6f})},
      {"2.5E-3", 2.5E-3_wide, Wide::quotient(Wide{25.0f}, Wide{10000.0f})},
      {"36.0", 36.0_wide, Wide{36.0f}},
      {"1.0", 1.0_wide, Wide{1.0f}},
      {"2", 2_wide, Wide{2.0f}},
      {"0.0", 0.0_wide, Wide{0.0f}},
      {"1e20", 1e20_wide, Wide{1e10f} * Wide{1e10f}},  // 5^20 fits in 64 bits
      {"1e-20", 1e-20_wide, Wide::quotient(Wide{1.0f}, Wide{1e10f} * Wide{1e10f})},
      // 2^64 + 1 and 2^64 + 3 lie halfway: ties go to the even significand.
      {"18446744073709551617", 18446744073709551617_wide, Wide::fromParts(false, std::uint64_t{1} << 63, 64)},
      {"18446744073709551619", 18446744073709551619_wide, Wide::fromParts(false, (std::uint64_t{1} << 63) + 2, 64)},
      {"18446744073709551618.5", 18446744073709551618.5_wide, Wide::fromParts(false, (std::uint64_t{1} << 63) + 1, 64)},
      {"18446744073709551619.0000000000000000000001", 18446744073709551619.0000000000000000000001_wide,
       Wide::fromParts(false, (std::uint64_t{1} << 63) + 2, 64)},
      {"18446744073709551616.9999999999999999999999", 18446744073709551616.9999999999999999999999_wide,
       Wide::fromParts(false, std::uint64_t{1} << 63, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(same(c.constant, c.exact));
  }
  // The exponent is the weight of the significand's top bit, so 0.5 is 2^63 with exponent -1. As a
  // static_assert it also proves that the literal can be evaluated at compile time.
  static_assert((0.5_wide).exponent() == -1 && (0.5_wide).significand() == std::uint64_t{1} << 63);
}

// Invalid operations give no number; infinities, zeros and the sign of a
// zero follow IEEE 754; the range is the extended format's.
TEST(WideValues, SpecialValuesAndRange) {
  const Wide inf = Wide::infinity(false), zero{0.0f}, negZero{-0.0f}, one{1.0f};
  const Wide nan = Wide::notANumber();
  const struct {
    const char* name;
    // fromParts(sign, m, e) stands for m * 2^(e - 63), and m need not have its top bit set. So (1,
    // 16383 + 63) is 2^16383, and (3, -16382) is three units of 2^-16445; halved, that is 1.5
    // units, a tie that goes to 2 units, or 2^-16444.
    Wide result;
    Wide expected;
  } cases[] = {
      {"inf - inf", inf - inf, nan},
      {"inf + -inf", inf + Wide::infinity(true), nan},
      {"0 * inf", zero * inf, nan},
      {"inf / inf", Wide::quotient(inf, inf), nan},
      {"0 / 0", Wide::quotient(zero, zero), nan},
      {"nan + 1", nan + one, nan},
      {"inf + inf", inf + inf, inf},
      {"1 / 0", Wide::quotient(one, negZero), Wide::infinity(true)},
      {"1 / inf", Wide::quotient(one, Wide::infinity(true)), negZero},
      {"x - x", one - one, zero},
      {"-x + x", Wide{-1.0f} + one, zero},
      {"-0 + -0", negZero + negZero, negZero},
      {"-0 - 0", negZero - zero, negZero},
      {"0 + -0", zero + negZero, zero},
      {"-1 * 0", Wide{-1.0f} * zero, negZero},
      {"beyond 2^16383 is infinite", Wide::fromParts(false, 1, 16383 + 63) * Wide{2.0f}, inf},
      {"the largest extended value", Wide::fromParts(false, ~std::uint64_t{0}, 16383),
       Wide::fromParts(false, ~std::uint64_t{0}, 16383)},
      {"it rounds up to infinity", Wide::fromParts(false, ~std::uint64_t{0}, 16383) + Wide::fromParts(false, 1, 16383),
       inf},
      {"gradual underflow keeps 2^-16445", Wide::fromParts(false, 1, -16382) * Wide{1.0f},
       Wide::fromParts(false, std::uint64_t{1} << 63, -16445)},
      {"half of it is a tie, to even: zero", Wide::quotient(Wide::fromParts(false, 1, -16382), Wide{2.0f}), zero},
      {"three halves of it round to two", Wide::fromParts(false, 3, -16382) * Wide{0.5f},
       Wide::fromParts(false, std::uint64_t{1} << 63, -16444)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same(c.result, c.expected));
  }
  // An intermediate far beyond the 32-bit range is an ordinary value.
  const Wide fourth = Wide{FLT_MAX} * FLT_MAX * FLT_MAX * FLT_MAX;
  EXPECT_EQ(fourth.kind(), Wide::Kind::Finite);
  // FLT_MAX is just under 2^128, so its fourth power is just under 2^512 and its top bit weighs
  // 2^511.
  EXPECT_EQ(fourth.exponent(), 511);
  // Dividing by the cube leads back to FLT_MAX: the small errors of the 64-bit steps vanish when
  // the store rounds to 24 bits.
  EXPECT_EQ(roundToFloat(Wide::quotient(fourth, Wide{FLT_MAX} * FLT_MAX * FLT_MAX)), FLT_MAX);
  EXPECT_TRUE(std::isnan(roundToFloat(nan)));
  EXPECT_EQ(roundToFloat(inf), std::numeric_limits<float>::infinity());
}

// The store's rounding at the edges of the 32-bit format.
TEST(WideValues, StoreRoundsOnceToTheNearestFloat) {
  const auto f = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const struct {
    const char* name;
    Wide value;
    // The expected bits of the float. Below 0x800000 they count units of 2^-149, so 1.5 and 2.5
    // units both give 2, the even neighbour. 0x7FFFFF is odd, so half a unit more carries into the
    // exponent field and gives 0x800000.
    std::uint32_t stored;
  } cases[] = {
      {"smallest subnormal", Wide{f(1)}, 1},
      {"half of it ties to zero", Wide::quotient(Wide{f(1)}, Wide{2.0f}), 0},
      {"a bit more than half of it",
       Wide::quotient(Wide{f(1)}, Wide{2.0f}) + Wide::fromParts(false, std::uint64_t{1} << 63, -200), 1},
      {"1.5 of it ties to 2", Wide{f(1)} * Wide{1.5f}, 2},
      {"2.5 of it ties to 2", Wide{f(1)} * Wide{2.5f}, 2},
      {"the largest subnormal plus half a unit ties up to the smallest normal",
       Wide{f(0x7FFFFF)} + Wide::quotient(Wide{f(1)}, Wide{2.0f}), 0x800000},
      {"negative", Wide{-3.0f} * Wide{FLT_MIN}, bits(-3.0f * FLT_MIN)},
      {"a significand of 64 ones rounds up to a power of two", Wide::fromParts(false, ~std::uint64_t{0}, 0),
       bits(2.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as integers, since a float comparison would let -0 pass for 0.
    EXPECT_EQ(bits(roundToFloat(c.value)), c.stored);
  }
}

}  // namespace
}  // namespace kap::test
