// The arithmetic of the calculations.
//
// Every value is stored as a 32-bit float. A formula is evaluated on Wide
// values: binary floating-point numbers with a 64-bit significand and the
// exponent range of the x87 extended format (gradual underflow included),
// each of + - * / rounded once to nearest, ties to even. Its result goes
// through store(), which rounds once to the nearest 32-bit value (ties to
// even). The arithmetic is integer code, so the same source gives the same
// bits on every CPU.
//
// A division by zero, or a stored magnitude beyond the largest finite 32-bit
// value, is the failure of that statement: store() raises it before anything
// after the statement happens, and the target keeps its old value.
//
//   I = store(Wide{U} / R);
//   P = store(Wide{R} * (Wide{I} * I));
//   X = store(((3.14159_wide * 2.0_wide) * f) * L);   // a decimal constant
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "console/errors.hpp"

namespace kap {

static_assert(std::numeric_limits<float>::is_iec559, "stored values are IEEE 754 binary32");

// 128-bit integer helpers. With a compiler that has a 128-bit integer type
// the products and quotients use it; the portable forms serve everywhere
// else (and wherever KAP_WIDE_PORTABLE is defined, which the tests use to
// run the whole arithmetic on them) and are tested against it where both
// exist.
namespace wide_detail {

struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

// a * b, from four 32 x 32 -> 64 products.
constexpr U128 multiplyPortable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return U128{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

struct QuotientRemainder {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
};

// (hi:lo) / d for a divisor with its top bit set and hi < d, so that the
// quotient fits in 64 bits: two steps of long division in 32-bit digits,
// each digit estimated from the divisor's top half and corrected.
constexpr QuotientRemainder dividePortable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t d1 = d >> 32, d0 = d & 0xFFFFFFFFu;
  const std::uint64_t n1 = lo >> 32, n0 = lo & 0xFFFFFFFFu;
  std::uint64_t q1 = hi / d1;
  std::uint64_t rhat = hi - q1 * d1;
  while (q1 >= kBase || q1 * d0 > ((rhat << 32) | n1)) {
    --q1;
    rhat += d1;
    if (rhat >= kBase) break;
  }
  const std::uint64_t partial = (hi << 32) + n1 - q1 * d;  // modulo 2^64: the true value is below d
  std::uint64_t q0 = partial / d1;
  rhat = partial - q0 * d1;
  while (q0 >= kBase || q0 * d0 > ((rhat << 32) | n0)) {
    --q0;
    rhat += d1;
    if (rhat >= kBase) break;
  }
  return QuotientRemainder{(q1 << 32) + q0, (partial << 32) + n0 - q0 * d};
}

#if defined(__SIZEOF_INT128__) && !defined(KAP_WIDE_PORTABLE)
inline constexpr bool kNative128 = true;
__extension__ typedef unsigned __int128 Native128;

constexpr U128 multiply(std::uint64_t a, std::uint64_t b) {
  const Native128 p = static_cast<Native128>(a) * b;
  return U128{static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}
constexpr QuotientRemainder divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  const Native128 n = (static_cast<Native128>(hi) << 64) | lo;
  return QuotientRemainder{static_cast<std::uint64_t>(n / d), static_cast<std::uint64_t>(n % d)};
}
#else
inline constexpr bool kNative128 = false;
constexpr U128 multiply(std::uint64_t a, std::uint64_t b) { return multiplyPortable(a, b); }
constexpr QuotientRemainder divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  return dividePortable(hi, lo, d);
}
#endif

}  // namespace wide_detail

class Wide {
 public:
  enum class Kind : std::uint8_t { Zero, Finite, Infinite, NotANumber };

  // The extended format's range of leading-bit exponents; below the lowest,
  // values lose precision gradually down to 2^-16445.
  static constexpr int kMinExponent = -16382;
  static constexpr int kMaxExponent = 16383;

  constexpr Wide(float v);  // NOLINT: a stored value, exactly

  // sign * significand * 2^(exponent - 63), rounded to 64 bits (nearest, ties
  // to even) and to the range; a zero significand is a zero.
  static constexpr Wide fromParts(bool negative, std::uint64_t significand, int exponent);
  static constexpr Wide infinity(bool negative) { return Wide{Kind::Infinite, negative, std::uint64_t{1} << 63, 0}; }
  static constexpr Wide notANumber() { return Wide{Kind::NotANumber, false, 0, 0}; }

  // A finite nonzero value is sign * significand * 2^(exponent - 63) with
  // the significand's top bit set; the other kinds have only a sign.
  constexpr Kind kind() const { return kind_; }
  constexpr bool negative() const { return negative_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr int exponent() const { return exponent_; }

  friend constexpr Wide operator+(Wide a, Wide b) { return add(a, b, false); }
  friend constexpr Wide operator-(Wide a, Wide b) { return add(a, b, true); }
  friend constexpr Wide operator*(Wide a, Wide b) { return multiply(a, b); }
  friend Wide operator/(Wide a, Wide b);  // records error 11 for a zero divisor

  // The IEEE quotient (a zero divisor gives an infinity, 0/0 and inf/inf not
  // a number); operator/ is this with the failure of a zero divisor.
  static constexpr Wide quotient(Wide a, Wide b);

  // Rounds to `bits` significant bits with leading-bit exponents from
  // minExponent (gradual underflow below it) to maxExponent (beyond it an
  // infinity). The value is sign * (hi:lo) * 2^(exponent - 127), hi's top bit
  // set; lo's lowest bit may stand for any nonzero bits below it.
  static constexpr Wide round(bool negative, int exponent, std::uint64_t hi, std::uint64_t lo, int bits,
                              int minExponent, int maxExponent);

 private:
  constexpr Wide(Kind kind, bool negative, std::uint64_t significand, int exponent)
      : significand_(significand), exponent_(exponent), kind_(kind), negative_(negative) {}
  static constexpr Wide zero(bool negative) { return Wide{Kind::Zero, negative, 0, 0}; }
  static constexpr Wide add(Wide a, Wide b, bool subtract);
  static constexpr Wide multiply(Wide a, Wide b);

  std::uint64_t significand_;
  int exponent_;
  Kind kind_;
  bool negative_;
};

constexpr Wide::Wide(float v) : significand_(0), exponent_(0), kind_(Kind::Zero), negative_(false) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  negative_ = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFFu);
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  if (field == 0xFF) {
    kind_ = fraction != 0 ? Kind::NotANumber : Kind::Infinite;
    significand_ = fraction != 0 ? 0 : std::uint64_t{1} << 63;
    if (fraction != 0) negative_ = false;
  } else if (field == 0) {
    if (fraction != 0) {  // subnormal: fraction * 2^-149
      kind_ = Kind::Finite;
      significand_ = std::uint64_t{fraction} << (std::countl_zero(fraction) + 32);
      exponent_ = static_cast<int>(std::bit_width(fraction)) - 1 - 149;
    }
  } else {
    kind_ = Kind::Finite;
    significand_ = std::uint64_t{fraction | 0x800000u} << 40;
    exponent_ = field - 127;
  }
}

constexpr Wide Wide::round(bool negative, int exponent, std::uint64_t hi, std::uint64_t lo, int bits, int minExponent,
                           int maxExponent) {
  // The kept part, the bit just below it (half a unit) and whether anything
  // lies below that; the unit's exponent is at least minExponent - bits + 1.
  const int lead = exponent < minExponent ? minExponent : exponent;
  const int drop = 64 - bits + (lead - exponent);  // bits of hi dropped, beyond all of lo
  std::uint64_t kept = 0;
  bool half = false;
  bool below = false;
  if (drop == 0) {
    kept = hi;
    half = (lo >> 63) != 0;
    below = (lo << 1) != 0;
  } else if (drop < 64) {
    kept = hi >> drop;
    half = ((hi >> (drop - 1)) & 1u) != 0;
    below = (hi & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0 || lo != 0;
  } else if (drop == 64) {
    half = (hi >> 63) != 0;
    below = (hi << 1) != 0 || lo != 0;
  } else {
    below = true;
  }
  int unit = lead - bits + 1;
  if (half && (below || (kept & 1u) != 0)) {
    const std::uint64_t full = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    if (kept == full) {  // carries into a new leading bit
      kept = std::uint64_t{1} << (bits - 1);
      ++unit;
    } else {
      ++kept;
    }
  }
  if (kept == 0) return zero(negative);
  const int width = static_cast<int>(std::bit_width(kept));
  const int leading = unit + width - 1;
  if (leading > maxExponent) return infinity(negative);
  return Wide{Kind::Finite, negative, kept << (64 - width), leading};
}

constexpr Wide Wide::fromParts(bool negative, std::uint64_t significand, int exponent) {
  if (significand == 0) return zero(negative);
  const int shift = std::countl_zero(significand);
  return round(negative, exponent - shift, significand << shift, 0, 64, kMinExponent, kMaxExponent);
}

constexpr Wide Wide::add(Wide a, Wide b, bool subtract) {
  if (subtract) b.negative_ = !b.negative_;
  if (a.kind_ == Kind::NotANumber || b.kind_ == Kind::NotANumber) return notANumber();
  if (a.kind_ == Kind::Infinite) {
    if (b.kind_ == Kind::Infinite && a.negative_ != b.negative_) return notANumber();  // inf - inf
    return a;
  }
  if (b.kind_ == Kind::Infinite) return b;
  if (a.kind_ == Kind::Zero) return b.kind_ == Kind::Zero ? zero(a.negative_ && b.negative_) : b;
  if (b.kind_ == Kind::Zero) return a;
  if (b.exponent_ > a.exponent_ || (b.exponent_ == a.exponent_ && b.significand_ > a.significand_)) {
    const Wide t = a;
    a = b;
    b = t;
  }
  // a is the larger magnitude: its significand is the top half of 128 bits,
  // b's is shifted right by the exponent difference, whatever falls off
  // kept as one sticky bit (far enough below the rounding point).
  const int distance = a.exponent_ - b.exponent_;
  std::uint64_t bhi = 0, blo = 0;
  if (distance == 0) {
    bhi = b.significand_;
  } else if (distance < 64) {
    bhi = b.significand_ >> distance;
    blo = b.significand_ << (64 - distance);
  } else if (distance < 128) {
    blo = b.significand_ >> (distance - 64);
    if (distance > 64 && (b.significand_ << (128 - distance)) != 0) blo |= 1u;
  } else {
    blo = 1u;
  }
  std::uint64_t hi = a.significand_, lo = 0;
  int exponent = a.exponent_;
  if (a.negative_ == b.negative_) {
    lo = blo;
    const std::uint64_t sum = hi + bhi + (lo < blo ? 1u : 0u);
    const bool carry = sum < hi;
    hi = sum;
    if (carry) {
      lo = (lo >> 1) | (hi << 63) | (lo & 1u);
      hi = (hi >> 1) | (std::uint64_t{1} << 63);
      ++exponent;
    }
  } else {
    const std::uint64_t borrow = blo != 0 ? 1u : 0u;
    lo = std::uint64_t{0} - blo;
    hi = hi - bhi - borrow;
    if (hi == 0 && lo == 0) return zero(false);  // exact cancellation: +0
    if (hi == 0) {
      hi = lo;
      lo = 0;
      exponent -= 64;
    }
    const int shift = std::countl_zero(hi);
    if (shift != 0) {
      hi = (hi << shift) | (lo >> (64 - shift));
      lo <<= shift;
      exponent -= shift;
    }
  }
  return round(a.negative_, exponent, hi, lo, 64, kMinExponent, kMaxExponent);
}

constexpr Wide Wide::multiply(Wide a, Wide b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == Kind::NotANumber || b.kind_ == Kind::NotANumber) return notANumber();
  if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
    if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return notANumber();  // 0 * inf
    return infinity(negative);
  }
  if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return zero(negative);
  wide_detail::U128 p = wide_detail::multiply(a.significand_, b.significand_);
  int exponent = a.exponent_ + b.exponent_;
  if ((p.hi >> 63) != 0) {
    ++exponent;
  } else {
    p.hi = (p.hi << 1) | (p.lo >> 63);
    p.lo <<= 1;
  }
  return round(negative, exponent, p.hi, p.lo, 64, kMinExponent, kMaxExponent);
}

constexpr Wide Wide::quotient(Wide a, Wide b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == Kind::NotANumber || b.kind_ == Kind::NotANumber) return notANumber();
  if (a.kind_ == Kind::Infinite) return b.kind_ == Kind::Infinite ? notANumber() : infinity(negative);
  if (b.kind_ == Kind::Infinite) return zero(negative);
  if (b.kind_ == Kind::Zero) return a.kind_ == Kind::Zero ? notANumber() : infinity(negative);
  if (a.kind_ == Kind::Zero) return zero(negative);
  // A 64-bit quotient with its top bit set, and the remainder, which tells
  // whether the rest lies below, at or above half a unit.
  const bool larger = a.significand_ >= b.significand_;
  const std::uint64_t hi = larger ? a.significand_ >> 1 : a.significand_;
  const std::uint64_t lo = larger ? a.significand_ << 63 : 0;
  const int exponent = a.exponent_ - b.exponent_ - (larger ? 0 : 1);
  const wide_detail::QuotientRemainder q = wide_detail::divide(hi, lo, b.significand_);
  const std::uint64_t r = q.remainder;
  const std::uint64_t rest = r == 0                    ? 0
                             : r > b.significand_ - r  ? 0xC000000000000000u
                             : r == b.significand_ - r ? 0x8000000000000000u
                                                       : 1u;
  return round(negative, exponent, q.quotient, rest, 64, kMinExponent, kMaxExponent);
}

// Rounds to the nearest 32-bit value, ties to even, subnormal values
// included; beyond the range it gives an infinity, not a number gives NaN.
constexpr float roundToFloat(Wide v) {
  const std::uint32_t sign = v.negative() ? 0x80000000u : 0u;
  switch (v.kind()) {
    case Wide::Kind::Zero: return std::bit_cast<float>(sign);
    case Wide::Kind::Infinite: return std::bit_cast<float>(sign | 0x7F800000u);
    case Wide::Kind::NotANumber: return std::bit_cast<float>(0x7FC00000u);
    case Wide::Kind::Finite: break;
  }
  const Wide r = Wide::round(v.negative(), v.exponent(), v.significand(), 0, 24, -126, 127);
  if (r.kind() == Wide::Kind::Zero) return std::bit_cast<float>(sign);
  if (r.kind() == Wide::Kind::Infinite) return std::bit_cast<float>(sign | 0x7F800000u);
  const std::uint64_t top = r.significand() >> 40;  // 24 bits, the leading one included
  if (r.exponent() >= -126) {
    return std::bit_cast<float>(sign | static_cast<std::uint32_t>(r.exponent() + 127) << 23 |
                                (static_cast<std::uint32_t>(top) & 0x7FFFFFu));
  }
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>(top >> (-126 - r.exponent())));
}

// Rounds a finished formula to the 32-bit value it is stored as, raising the
// first failure of the statement (error 11, error 6 on overflow, error 5 for
// a result that is not a number).
float store(Wide result, SourceLine where = SourceLine::here());

// Decimal constants, such as 3.14159_wide: the value of the 64-bit format
// nearest to the decimal number (ties to even), worked out exactly by the
// compiler. Digits, an optional point and fraction, an optional exponent.
namespace wide_detail {

// An unsigned integer of up to 1024 bits, for the exact conversion.
struct BigInt {
  std::array<std::uint32_t, 32> limb{};

  constexpr void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& l : limb) {
      const std::uint64_t t = std::uint64_t{l} * factor + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) throw "decimal constant too large";
  }
  constexpr int bitLength() const {
    for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i) {
      if (limb[static_cast<std::size_t>(i)] != 0)
        return i * 32 + static_cast<int>(std::bit_width(limb[static_cast<std::size_t>(i)]));
    }
    return 0;
  }
  constexpr bool bit(int i) const { return i >= 0 && ((limb[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u) != 0; }
  constexpr void setBit(int i) { limb[static_cast<std::size_t>(i / 32)] |= std::uint32_t{1} << (i % 32); }
  constexpr void shiftLeftOne(bool in) {
    std::uint32_t carry = in ? 1u : 0u;
    for (std::uint32_t& l : limb) {
      const std::uint32_t out = l >> 31;
      l = (l << 1) | carry;
      carry = out;
    }
    if (carry != 0) throw "decimal constant too large";
  }
  constexpr bool atLeast(const BigInt& o) const {
    for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i) {
      const auto k = static_cast<std::size_t>(i);
      if (limb[k] != o.limb[k]) return limb[k] > o.limb[k];
    }
    return true;
  }
  constexpr void subtract(const BigInt& o) {
    std::uint64_t borrow = 0;
    for (std::size_t k = 0; k < limb.size(); ++k) {
      const std::uint64_t t = std::uint64_t{limb[k]} - o.limb[k] - borrow;
      limb[k] = static_cast<std::uint32_t>(t);
      borrow = (t >> 63) & 1u;
    }
  }
  constexpr bool zero() const {
    for (std::uint32_t l : limb) {
      if (l != 0) return false;
    }
    return true;
  }
};

// x * 2^-scale (x nonzero, plus a sticky remainder) rounded to a Wide.
constexpr Wide roundBig(const BigInt& x, int scale, bool sticky) {
  const int length = x.bitLength();
  std::uint64_t hi = 0, lo = 0;
  for (int j = 0; j < 64; ++j) hi = (hi << 1) | (x.bit(length - 1 - j) ? 1u : 0u);
  for (int j = 64; j < 128; ++j) lo = (lo << 1) | (x.bit(length - 1 - j) ? 1u : 0u);
  for (int j = length - 129; j >= 0 && !sticky; --j) sticky = x.bit(j);
  if (sticky) lo |= 1u;
  return Wide::round(false, length - 1 - scale, hi, lo, 64, Wide::kMinExponent, Wide::kMaxExponent);
}

consteval Wide parseDecimal(const char* s) {
  BigInt digits;
  int fractionDigits = 0;
  int count = 0;
  bool point = false;
  for (; *s != '\0' && *s != 'e' && *s != 'E'; ++s) {
    if (*s == '\'') continue;
    if (*s == '.') {
      if (point) throw "two points in a decimal constant";
      point = true;
      continue;
    }
    if (*s < '0' || *s > '9') throw "not a decimal constant";
    digits.multiplyAdd(10, static_cast<std::uint32_t>(*s - '0'));
    if (point) ++fractionDigits;
    ++count;
  }
  if (count == 0) throw "a decimal constant needs a digit";
  int exponent = 0;
  if (*s != '\0') {
    ++s;
    const bool minus = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    if (*s == '\0') throw "an exponent needs a digit";
    for (; *s != '\0'; ++s) {
      if (*s < '0' || *s > '9' || exponent > 1000) throw "not a decimal exponent";
      exponent = exponent * 10 + (*s - '0');
    }
    if (minus) exponent = -exponent;
  }
  exponent -= fractionDigits;
  if (digits.zero()) return Wide{0.0f};
  if (exponent > 250 || exponent < -250) throw "decimal exponent out of range";
  if (exponent >= 0) {
    for (int i = 0; i < exponent; ++i) digits.multiplyAdd(10, 0);
    return roundBig(digits, 0, false);
  }
  // digits / 10^-exponent: a quotient of at least 128 bits by long division,
  // the remainder as the sticky bit.
  BigInt power;
  power.multiplyAdd(1, 1);
  for (int i = 0; i < -exponent; ++i) power.multiplyAdd(10, 0);
  const int scale = 129 + power.bitLength() - digits.bitLength();
  BigInt quotient, remainder;
  const int top = digits.bitLength() - 1 + scale;
  for (int i = top; i >= 0; --i) {
    remainder.shiftLeftOne(i >= scale && digits.bit(i - scale));
    quotient.shiftLeftOne(false);
    if (remainder.atLeast(power)) {
      remainder.subtract(power);
      quotient.setBit(0);
    }
  }
  return roundBig(quotient, scale, !remainder.zero());
}

}  // namespace wide_detail

consteval Wide operator""_wide(const char* digits) { return wide_detail::parseDecimal(digits); }

}  // namespace kap
