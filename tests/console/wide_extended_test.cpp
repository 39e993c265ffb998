// On x86-64 the hardware's extended format is the reference: the software
// + - * / and the store must give the same bits as long double for millions
// of seeded operands of every kind, and so must the screens' formulas.
#include <gtest/gtest.h>

#if defined(__x86_64__)

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "console/arith.hpp"

namespace kap::test {
namespace {

// Both converters below place the significand in bytes 0 to 7 and the sign with the exponent in
// bytes 8 and 9. A long double of another width would compile but be misread.
static_assert(LDBL_MANT_DIG == 64, "x86-64 long double is the x87 extended format");

// Fewer operands when built with sanitizers (and without optimisation).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Divides the loop counts of the random tests: 10 leaves 300,000 operand pairs and 20,000 rounds
// of formulas.
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

// Assembles the bit pattern by hand, so no floating-point operation can round or change the
// operand on its way to the hardware.
long double toExtended(Wide w) {
  std::uint64_t sig = 0;
  std::uint16_t top = 0;
  switch (w.kind()) {
    case Wide::Kind::Zero: break;
    case Wide::Kind::Infinite:
      sig = std::uint64_t{1} << 63;
      top = 0x7FFF;
      break;
    case Wide::Kind::NotANumber:
      sig = std::uint64_t{3} << 62;
      top = 0x7FFF;
      break;
    case Wide::Kind::Finite:
      // The exponent field is biased by 16383, so 1.0, with exponent 0, is stored as 0x3FFF.
      if (w.exponent() >= Wide::kMinExponent) {
        sig = w.significand();
        top = static_cast<std::uint16_t>(w.exponent() + 16383);
      } else {
        // Wide reports a subnormal as a shifted-up significand with an exponent below
        // kMinExponent. The format wants the field at 0 and the significand shifted down instead:
        // three below the minimum means three places right.
        sig = w.significand() >> (Wide::kMinExponent - w.exponent());
      }
      break;
  }
  // Applied after the switch so that negative zero and negative infinity keep their sign too.
  if (w.negative()) top = static_cast<std::uint16_t>(top | 0x8000u);
  // Only ten bytes carry the value; the padding after them stays zero.
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &top, 2);
  long double x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

Wide fromExtended(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof x);
  std::uint64_t sig;
  std::uint16_t top;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  const bool negative = (top & 0x8000u) != 0;
  const int field = top & 0x7FFF;
  // The shift drops the explicit integer bit. What remains is zero for an infinity and nonzero for
  // a NaN, whose sign and payload are discarded.
  if (field == 0x7FFF) return (sig << 1) == 0 ? Wide::infinity(negative) : Wide::notANumber();
  // Field 0 has the same scale as field 1, so the exponent is kMinExponent and not 0 - 16383. Zero
  // also comes through here, with a significand of 0.
  if (field == 0) return Wide::fromParts(negative, sig, Wide::kMinExponent);
  return Wide::fromParts(negative, sig, field - 16383);
}

std::uint32_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }
// Comparing bits tells -0 from +0, which == would not; two NaNs match whatever their payloads.
bool sameFloat(float a, float b) { return floatBits(a) == floatBits(b) || (std::isnan(a) && std::isnan(b)); }

std::string describe(Wide w) {
  char text[96];
  std::snprintf(text, sizeof text, "[kind %d %c0x%016llx e%d]", static_cast<int>(w.kind()), w.negative() ? '-' : '+',
                static_cast<unsigned long long>(w.significand()), w.exponent());
  return text;
}

::testing::AssertionResult sameWide(Wide soft, long double hard) {
  const Wide h = fromExtended(hard);
  // For a NaN only the kind counts; for everything else the sign must agree as well, zeros
  // included.
  const bool equal =
      soft.kind() == h.kind() &&
      (soft.kind() == Wide::Kind::NotANumber ||
       (soft.negative() == h.negative() && soft.significand() == h.significand() && soft.exponent() == h.exponent()));
  if (equal) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "software " << describe(soft) << ", hardware " << describe(h);
}

// Operands of every kind the formulas meet, and the corners of both formats.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              FLT_MAX,
                              -FLT_MAX,
                              FLT_MIN,
                              -FLT_MIN,
                              std::bit_cast<float>(1u),
                              std::bit_cast<float>(0x807FFFFFu),
                              3.0f,
                              0.1f,
                              INFINITY,
                              -INFINITY};
    for (float f : specials) specials_.push_back(Wide{f});
    // The products and quotients of the extremes of the 32-bit format.
    const std::size_t n = specials_.size();
    // n stays at the 14 values stored so far although each pass appends two more; a bound of
    // size() would never be reached. The 196 ordered pairs add 392 operands.
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        specials_.push_back(specials_[i] * specials_[j]);
        specials_.push_back(Wide::quotient(specials_[i], specials_[j]));
      }
    }
    specials_.push_back(Wide::notANumber());
    // The largest finite value, then the negative one of least magnitude: a single lowest bit at
    // the minimum exponent.
    specials_.push_back(Wide::fromParts(false, ~std::uint64_t{0}, Wide::kMaxExponent));
    specials_.push_back(Wide::fromParts(true, 1, Wide::kMinExponent));
  }

  std::uint64_t bits() { return rng_(); }

  Wide next() {
    // Cases 0 to 5 each take one draw in eight, and the ordinary values the remaining two.
    switch (rng_() % 8) {
      case 0: return specials_[rng_() % specials_.size()];
      case 1: {  // any finite 32-bit value
        float f;
        do f = std::bit_cast<float>(static_cast<std::uint32_t>(rng_()));
        while (!std::isfinite(f));
        return Wide{f};
      }
      case 2:  // a power of two
        // Exponents up to 200 either way pass both ends of the 32-bit range, so stores overflow
        // and underflow.
        return Wide::fromParts(rng_() % 2 == 0, std::uint64_t{1} << 63, exponent(200));
      case 3:  // a 32-bit value, or a few bits, next to a midpoint of the store
      {
        const std::uint64_t f24 = (rng_() | (std::uint64_t{1} << 23)) & 0xFFFFFFu;
        const std::int64_t nudge = static_cast<std::int64_t>(rng_() % 5) - 2;
        // The 24 bits that a float keeps sit on top, and bit 39 is half a unit of their last
        // place. A nudge of 0 is an exact tie; -2 to 2 covers its neighbours on both sides.
        std::uint64_t sig = (f24 << 40) | (std::uint64_t{1} << 39);
        sig = static_cast<std::uint64_t>(static_cast<std::int64_t>(sig) + nudge);
        // Half of the time the operand is instead the 32-bit value itself or up to four lowest
        // units above it.
        if (rng_() % 2 == 0) sig = (f24 << 40) + static_cast<std::uint64_t>(nudge + 2);
        return Wide::fromParts(rng_() % 2 == 0, sig,
                               rng_() % 4 == 0 ? -126 - static_cast<int>(rng_() % 30) : exponent(130));
      }
      case 4: {  // sparse significands: sums and products land on ties
        std::uint64_t sig = std::uint64_t{1} << 63;
        for (int k = static_cast<int>(rng_() % 4); k > 0; --k) sig |= std::uint64_t{1} << (rng_() % 64);
        return Wide::fromParts(rng_() % 2 == 0, sig, exponent(70));
      }
      case 5:  // the whole extended range, subnormal values included
        // Exponents run from -16445 to 16383: 32829 values, the lowest of them below kMinExponent.
        return Wide::fromParts(rng_() % 2 == 0, rng_() | (std::uint64_t{1} << 63),
                               static_cast<int>(rng_() % 32829) - 16445);
      default:  // ordinary values
        return Wide::fromParts(rng_() % 2 == 0, rng_() | (std::uint64_t{1} << 63), exponent(40));
    }
  }

  // A pair close in magnitude half of the time, so that sums cancel and
  // quotients lie near 1.
  Wide near(Wide a) {
    // Zero, infinity and NaN have no magnitude to stay near, so they always get an unrelated
    // partner.
    if (a.kind() != Wide::Kind::Finite || rng_() % 2 != 0) return next();
    // From -3 to 66, so the partner ranges from eight times larger in scale to wholly below the
    // last of the 64 bits, where it can affect only rounding.
    const int shift = static_cast<int>(rng_() % 70) - 3;
    // The right shift leaves that many leading bits equal to those of a: with 60, at most the
    // lowest four differ, and a subtraction cancels deeply.
    std::uint64_t sig = a.significand() ^ (rng_() >> (rng_() % 64));
    // The exclusive or may have cleared the leading bit.
    sig |= std::uint64_t{1} << 63;
    return Wide::fromParts(rng_() % 2 == 0, sig, a.exponent() - shift);
  }

 private:
  // Uniform over -range to range, both included: 200 gives 401 values. The cast comes before the
  // subtraction, which would wrap in unsigned arithmetic.
  int exponent(int range) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(2 * range + 1)) - range; }

  std::mt19937_64 rng_;
  std::vector<Wide> specials_;
};

TEST(WideAgainstExtended, OperationsAndStoreGiveTheSameBits) {
  Operands ops(0x6B6170);
  const int pairs = 3'000'000 / kScale;
  for (int i = 0; i < pairs; ++i) {
    const Wide a = ops.next();
    const Wide b = ops.near(a);
    const long double x = toExtended(a), y = toExtended(b);
    // Checked first, because the comparisons after it mean nothing if the two sides start from
    // different operands.
    ASSERT_TRUE(sameWide(a, x)) << "conversion";
    ASSERT_TRUE(sameWide(a + b, x + y)) << describe(a) << " + " << describe(b);
    ASSERT_TRUE(sameWide(a - b, x - y)) << describe(a) << " - " << describe(b);
    ASSERT_TRUE(sameWide(a * b, x * y)) << describe(a) << " * " << describe(b);
    ASSERT_TRUE(sameWide(Wide::quotient(a, b), x / y)) << describe(a) << " / " << describe(b);
    for (const Wide w : {a, a + b, a * b, Wide::quotient(a, b)}) {
      // One rounding from 64 to 24 bits on each side; going through double would round twice and
      // could differ near a midpoint.
      const float hard = static_cast<float>(toExtended(w));
      ASSERT_TRUE(sameFloat(roundToFloat(w), hard)) << describe(w) << " stores as 0x" << std::hex
                                                    << floatBits(roundToFloat(w)) << ", hardware 0x" << floatBits(hard);
    }
  }
}

// The decimal constants of the formulas are the extended values of the same
// decimal constants.
TEST(WideAgainstExtended, DecimalConstants) {
  // The L suffix matters: a plain 0.1 would already be rounded to 53 bits and would not match.
  EXPECT_TRUE(sameWide(3.14159_wide, 3.14159L));
  EXPECT_TRUE(sameWide(3.1415_wide, 3.1415L));
  EXPECT_TRUE(sameWide(0.1_wide, 0.1L));
  EXPECT_TRUE(sameWide(1e-6_wide, 1e-6L));
  EXPECT_TRUE(sameWide(6.02214076e23_wide, 6.02214076e23L));
  EXPECT_TRUE(sameWide(1.602176634e-19_wide, 1.602176634e-19L));
  EXPECT_TRUE(sameWide(36.0_wide, 36.0L));
}

// A value as users type them: a few significant digits, any decade.
float typedValue(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: return 0.0f;
    case 1: {
      float f;
      do f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      while (!std::isfinite(f));
      return f;
    }
    default: {
      // Up to 99999 times a power of ten from -15 to 9. Rounding here is harmless, since the
      // result is only an input shared by both sides.
      const auto digits = static_cast<float>(rng() % 100000);
      return digits * std::pow(10.0f, static_cast<float>(static_cast<int>(rng() % 25) - 15));
    }
  }
}

// The formulas of the calculation screens, evaluated in the screens' order,
// on random 32-bit inputs; a zero divisor is compared as the IEEE quotient.
TEST(WideAgainstExtended, TheScreensFormulas) {
  std::mt19937_64 rng(0x666f726d);
  const auto q = [](Wide a, Wide b) { return Wide::quotient(a, b); };
  const int rounds = 200'000 / kScale;
  for (int i = 0; i < rounds; ++i) {
    const float A = typedValue(rng), B = typedValue(rng), C = typedValue(rng);
    // Widening a float is exact, and it makes the hardware column compute in extended precision
    // throughout.
    const long double a = A, b = B, c = C;
    const struct {
      const char* name;
      Wide soft;
      long double hard;
    } formulas[] = {
        {"U / R", q(Wide{A}, B), a / b},
        {"R * (I * I)", Wide{A} * (Wide{B} * B), a * (b * b)},
        {"R2 + R1", Wide{A} + B, a + b},
        {"1 / R2 + 1 / R1", q(1.0_wide, A) + q(1.0_wide, B), 1.0L / a + 1.0L / b},
        {"C * R", Wide{A} * B, a * b},
        {"(C2 * C1) / (C2 + C1)", q(Wide{A} * B, Wide{A} + B), (a * b) / (a + b)},
        {"1 / (((3.1415 * 2) * f) * C)", q(1.0_wide, ((3.1415_wide * 2.0_wide) * A) * B),
         1.0L / (((3.1415L * 2.0L) * a) * b)},
        {"((3.14159 * 2) * f) * L", ((3.14159_wide * 2.0_wide) * A) * B, ((3.14159L * 2.0L) * a) * b},
        {"(n * n) * (D * D) / ((l * 3 + D) * 36)",
         q((Wide{C} * C) * (Wide{B} * B), (Wide{A} * 3.0_wide + B) * 36.0_wide),
         ((c * c) * (b * b)) / ((a * 3.0L + b) * 36.0L)},
    };
    // Only the stored 32-bit results are compared. Each pair of expressions must keep the same
    // grouping, since every intermediate step rounds.
    for (const auto& f : formulas) {
      const float hard = static_cast<float>(f.hard);
      ASSERT_TRUE(sameFloat(roundToFloat(f.soft), hard))
          << f.name << " with " << std::hexfloat << A << ", " << B << ", " << C << ": 0x" << std::hex
          << floatBits(roundToFloat(f.soft)) << ", hardware 0x" << floatBits(hard);
    }
  }
}

}  // namespace
}  // namespace kap::test

#endif  // __x86_64__
