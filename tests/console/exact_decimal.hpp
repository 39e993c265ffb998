// Exact arithmetic on whole numbers, used as the reference for the number
// display and the number reader: every 32-bit value has a finite decimal
// expansion, and every typed decimal can be compared with a binary value
// without any rounding on the way.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kap::test {

// A natural number in base 10^9 limbs, least significant first.
class BigNat {
 public:
  explicit BigNat(std::uint64_t v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v % kBase));
      v /= kBase;
    }
  }

  static BigNat fromDecimal(const std::string& digits) {
    BigNat n;
    for (char c : digits) n.mulSmall(10).addSmall(static_cast<std::uint32_t>(c - '0'));
    return n;
  }

  BigNat& addSmall(std::uint32_t k) {  // k < 10^9
    std::uint64_t carry = k;
    for (std::size_t i = 0; carry != 0; ++i) {
      if (i == limbs_.size()) limbs_.push_back(0);
      const std::uint64_t s = limbs_[i] + carry;
      limbs_[i] = static_cast<std::uint32_t>(s % kBase);
      carry = s / kBase;
    }
    return *this;
  }

  BigNat& mulSmall(std::uint32_t k) {  // k <= 10^9
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t p = std::uint64_t{limb} * k + carry;
      limb = static_cast<std::uint32_t>(p % kBase);
      carry = p / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
    trim();
    return *this;
  }

  // this *= base^exp, base 2, 5 or 10.
  BigNat& mulPow(std::uint32_t base, int exp) {
    const int chunk = base == 2 ? 29 : base == 5 ? 12 : 9;
    std::uint32_t big = 1;
    for (int i = 0; i < chunk; ++i) big *= base;
    for (; exp >= chunk; exp -= chunk) mulSmall(big);
    for (; exp > 0; --exp) mulSmall(base);
    return *this;
  }

  std::string decimal() const {
    if (limbs_.empty()) return "0";
    std::string s = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs_[i]);
      s += std::string(9 - part.size(), '0') + part;
    }
    return s;
  }

  friend int compare(const BigNat& a, const BigNat& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr std::uint32_t kBase = 1'000'000'000;
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// A positive value as digits * 10^exponent; digits without leading zeros.
struct Decimal {
  std::string digits;
  int exponent = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Drops trailing zeros into the exponent, so that equal values compare equal.
inline Decimal normalized(Decimal d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  return d;
}

// The exact decimal value of a positive, finite double: m * 2^e is
// m * 5^-e * 10^e when e is negative.
inline Decimal exactDecimal(double a) {
  int e = 0;
  const double frac = std::frexp(a, &e);  // a = frac * 2^e, 0.5 <= frac < 1
  auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  e -= 53;
  while (m % 2 == 0) {
    m /= 2;
    ++e;
  }
  BigNat n(m);
  if (e >= 0) return {n.mulPow(2, e).decimal(), 0};
  return {n.mulPow(5, -e).decimal(), e};
}

// Rounds to at most `significant` digits, halfway cases to the even digit.
inline Decimal roundHalfEven(Decimal d, std::size_t significant) {
  if (d.digits.size() <= significant) return d;
  const std::string tail = d.digits.substr(significant);
  d.exponent += static_cast<int>(tail.size());
  d.digits.resize(significant);
  const bool above = tail[0] > '5' || (tail[0] == '5' && tail.find_first_not_of('0', 1) != std::string::npos);
  const bool tie = tail[0] == '5' && !above;
  const bool odd = (d.digits.back() - '0') % 2 == 1;
  if (above || (tie && odd)) {
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exponent;
    } else {
      ++d.digits[i - 1];
    }
  }
  return d;
}

// Sign of (digits * 10^t) - (m * 2^e), exactly.
inline int compareDecimalBinary(const std::string& digits, int t, std::uint64_t m, int e) {
  BigNat lhs = BigNat::fromDecimal(digits);
  BigNat rhs(m);
  if (t > 0) lhs.mulPow(10, t);
  if (t < 0) rhs.mulPow(10, -t);
  if (e > 0) rhs.mulPow(2, e);
  if (e < 0) lhs.mulPow(2, -e);
  return compare(lhs, rhs);
}

// The positive 32-bit value nearest to digits * 10^t, halfway cases to the
// even one; nothing when that rounding goes beyond the largest finite value.
// Found by bisection over the bit patterns, which are ordered like the
// values, comparing with the exact midpoints between neighbours.
inline std::optional<float> nearestFloat(const std::string& digits, int t) {
  auto value = [](std::uint32_t bits) {
    return bits == 0x7F800000u ? std::ldexp(1.0, 128) : static_cast<double>(std::bit_cast<float>(bits));
  };
  // x compared with the midpoint of the values with bits b and b + 1,
  // which a double holds exactly.
  auto vsMidpoint = [&](std::uint32_t b) {
    const double mid = (value(b) + value(b + 1)) / 2;
    int e = 0;
    const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(mid, &e), 53));
    return compareDecimalBinary(digits, t, m, e - 53);
  };
  std::uint32_t lo = 0, hi = 0x7F800000u;  // smallest b with x <= midpoint(b)
  while (lo < hi) {
    const std::uint32_t b = lo + (hi - lo) / 2;
    if (vsMidpoint(b) <= 0) hi = b;
    else lo = b + 1;
  }
  if (lo == 0x7F800000u) return std::nullopt;
  std::uint32_t bits = lo;
  if (vsMidpoint(lo) == 0 && lo % 2 == 1) ++bits;
  if (bits == 0x7F800000u) return std::nullopt;
  return std::bit_cast<float>(bits);
}

}  // namespace kap::test
