#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "console/number_input.hpp"

namespace kap {
namespace {

constexpr int kMaxDigits = 18;
constexpr int kMaxExponentDigitsValue = 324;
constexpr int kMaxDecimalExponent = 306;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v < base ? v : -1;
}

// "&H1F", "&O17", "&Q17", "&17", "&B101": a 16-bit value read as signed.
float parseRadix(std::string_view s, std::size_t i) {
  int base = 8;
  if (i < s.size()) {
    switch (s[i]) {
      case 'H':
      case 'h':
        base = 16;
        ++i;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        base = 8;
        ++i;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++i;
        break;
      default: break;
    }
  }
  std::uint32_t acc = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    const int v = digitValue(s[i], base);
    if (v < 0) break;
    acc = acc * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(v);
    if (acc > 0xFFFF) return 0.0f;
    any = true;
  }
  if (!any) return 0.0f;
  return static_cast<float>(acc >= 0x8000 ? static_cast<int>(acc) - 0x10000 : static_cast<int>(acc));
}

// D * 10^t rounded once, correctly, to the nearest 32-bit value (ties to
// even), subnormals included; empty beyond the largest finite value. Exact
// on every library: the quotient of two whole numbers, in whole-number
// arithmetic, and no decimal conversion of the C or C++ library.
class Natural {
 public:
  static constexpr int kWords = 12;  // 384 bits: 10^57, or 10^65 scaled by 2^24
  explicit Natural(std::uint64_t v = 0) {
    w_[0] = static_cast<std::uint32_t>(v);
    w_[1] = static_cast<std::uint32_t>(v >> 32);
  }
  void multiply(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& word : w_) {
      const std::uint64_t x = std::uint64_t{word} * m + carry;
      word = static_cast<std::uint32_t>(x);
      carry = x >> 32;
    }
  }
  void shiftLeft(int bits) {  // bits < 32 * kWords
    const std::size_t words = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    for (std::size_t i = kWords; i-- > 0;) {
      std::uint32_t word = i >= words ? w_[i - words] << rest : 0;
      if (rest != 0 && i > words) word |= w_[i - words - 1] >> (32 - rest);
      w_[i] = word;
    }
  }
  int bitLength() const {
    for (int i = kWords - 1; i >= 0; --i) {
      const std::uint32_t word = w_[static_cast<std::size_t>(i)];
      if (word != 0) return i * 32 + 32 - std::countl_zero(word);
    }
    return 0;
  }
  friend int compare(const Natural& a, const Natural& b) {
    for (std::size_t i = kWords; i-- > 0;) {
      if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i] ? -1 : 1;
    }
    return 0;
  }
  void subtract(const Natural& b) {  // b <= *this
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
      const std::uint64_t x = std::uint64_t{w_[i]} - b.w_[i] - borrow;
      w_[i] = static_cast<std::uint32_t>(x);
      borrow = (x >> 32) & 1;
    }
  }

 private:
  std::array<std::uint32_t, kWords> w_{};
};

std::optional<float> nearestFloat(std::uint64_t d, int t) {
  if (d == 0) return 0.0f;
  // d < 10^18 < 2^60: beyond these the result is infinite or 0 for any d.
  if (t > 39) return std::nullopt;  // at least 10^40
  if (t < -65) return 0.0f;         // below 10^-47, under half the least subnormal
  Natural num(d), den(1);
  for (int k = 0; k < t; ++k) num.multiply(10);
  for (int k = 0; k < -t; ++k) den.multiply(10);
  // The value is q * 2^e with 2^23 <= q < 2^24, or a subnormal at e = -149.
  int e = num.bitLength() - den.bitLength() - 24;
  for (;;) {
    if (e < -149) e = -149;
    Natural n = num, m = den;
    if (e < 0) n.shiftLeft(-e);
    else m.shiftLeft(e);
    // q = n / m by long division; q < 2^26 whatever the first guess.
    std::uint32_t q = 0;
    for (int bit = 25; bit >= 0; --bit) {
      Natural part = m;
      part.shiftLeft(bit);
      if (compare(n, part) >= 0) {
        n.subtract(part);
        q |= std::uint32_t{1} << bit;
      }
    }
    if (q >= (std::uint32_t{1} << 24)) {
      ++e;
      continue;
    }
    if (q < (std::uint32_t{1} << 23) && e > -149) {
      --e;
      continue;
    }
    // Round the remainder: above half, or exactly half with q odd, goes up.
    n.shiftLeft(1);
    const int half = compare(n, m);
    if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
    if (q == (std::uint32_t{1} << 24)) {
      q >>= 1;
      ++e;
    }
    if (e > 104) return std::nullopt;  // beyond (2^24 - 1) * 2^104
    return std::ldexp(static_cast<float>(q), e);
  }
}

}  // namespace

std::optional<float> parseNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return parseRadix(s, i + 1);

  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  // All integer and fraction digits form the whole number D; the value is
  // D * 10^t with t the exponent less the number of fraction digits.
  char digits[kMaxDigits];
  int count = 0;
  int fractionDigits = 0;
  bool tooMany = false;
  auto takeDigits = [&](bool fraction) {
    for (; i < s.size() && isDigit(s[i]); ++i) {
      if (count >= kMaxDigits) tooMany = true;
      else digits[count] = s[i];
      ++count;
      if (fraction) ++fractionDigits;
    }
  };
  takeDigits(false);
  if (i < s.size() && s[i] == '.') {
    ++i;
    takeDigits(true);
  }
  if (count == 0 || tooMany) return 0.0f;

  int exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    bool anyExponentDigit = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      anyExponentDigit = true;
      exponent = exponent * 10 + (s[i] - '0');
      if (exponent > kMaxExponentDigitsValue) return 0.0f;
    }
    if (!anyExponentDigit) return 0.0f;
    if (negativeExponent) exponent = -exponent;
  }
  const int t = exponent - fractionDigits;
  if (t < -kMaxDecimalExponent || t > kMaxDecimalExponent) return 0.0f;

  std::uint64_t d = 0;
  for (int k = 0; k < count; ++k) d = d * 10 + static_cast<std::uint64_t>(digits[k] - '0');
  const std::optional<float> magnitude = nearestFloat(d, t);
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

}  // namespace kap
