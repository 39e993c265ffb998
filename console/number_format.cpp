#include "console/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "console/console.hpp"
#include "console/errors.hpp"

namespace kap {
namespace {

constexpr double kTenTo16 = 1e16;  // exact in binary

// A number text under construction; never longer than 24 characters.
struct Builder {
  NumberText text;
  void put(char c) { text.chars[text.length++] = c; }
  void put(const char* s, int n) {
    for (int i = 0; i < n; ++i) put(s[i]);
  }
};

// The digits and decimal exponent of a magnitude: a == digits * 10^exponent.
struct Decimal {
  char digits[20]{};
  int count = 0;
  int exponent = 0;
};

Decimal toDecimal(double a) {
  Decimal d;
  if (a == std::floor(a) && a < kTenTo16) {
    // A whole number below 10^16: all of its digits.
    const auto r = std::to_chars(d.digits, d.digits + sizeof d.digits, static_cast<std::uint64_t>(a));
    d.count = static_cast<int>(r.ptr - d.digits);
    return d;
  }
  // Otherwise 16 significant digits, correctly rounded from the exact binary
  // value, halfway cases to the even neighbour: "d.ddddddddddddddde+XX".
  char sci[32];
  const auto r = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 15);
  const char* p = sci;
  d.digits[d.count++] = *p++;
  ++p;  // the point
  while (*p != 'e') d.digits[d.count++] = *p++;
  ++p;
  int leading = 0;
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, leading);
  d.exponent = leading - 15;
  return d;
}

void putExponentForm(Builder& b, const Decimal& d, char sign, int value) {
  b.put(d.digits[0]);
  if (d.count > 1) {
    b.put('.');
    b.put(d.digits + 1, d.count - 1);
  }
  b.put('E');
  b.put(sign);
  b.put(static_cast<char>('0' + value / 100));
  b.put(static_cast<char>('0' + value / 10 % 10));
  b.put(static_cast<char>('0' + value % 10));
}

// Drops the trailing zeros of the digit run after the point, and the point
// itself when no digit is left; an exponent part behind the run stays.
void trimFraction(NumberText& t) {
  int point = -1;
  for (int i = 0; i < t.length; ++i) {
    if (t.chars[i] == '.') point = i;
  }
  if (point < 0) return;
  int runEnd = point + 1;
  while (runEnd < t.length && t.chars[runEnd] >= '0' && t.chars[runEnd] <= '9') ++runEnd;
  int keep = runEnd;
  while (keep > point + 1 && t.chars[keep - 1] == '0') --keep;
  if (keep == point + 1) keep = point;
  const int tail = t.length - runEnd;
  for (int i = 0; i < tail; ++i) t.chars[keep + i] = t.chars[runEnd + i];
  t.length = static_cast<std::uint8_t>(keep + tail);
}

}  // namespace

NumberText formatNumber(double value) {
  Builder b;
  if (!std::isfinite(value)) return b.text;  // no number text: empty
  if (value == 0) {
    b.put(" 0 ", 3);
    return b.text;
  }
  b.put(std::signbit(value) ? '-' : ' ');
  const Decimal d = toDecimal(std::fabs(value));
  const int n = d.count;
  const int x = d.exponent;
  if (x == 0) {
    b.put(d.digits, n);
  } else if (x > 0) {
    if (n + x <= 16) {
      b.put(d.digits, n);
      for (int i = 0; i < x; ++i) b.put('0');
    } else {
      putExponentForm(b, d, '+', n - 1 + x);
    }
  } else {
    const int f = -x;
    if (f > 16) {
      putExponentForm(b, d, '-', f - n + 1);
    } else if (f < n) {
      b.put(d.digits, n - f);
      b.put('.');
      b.put(d.digits + (n - f), f);
    } else {
      b.put('.');
      for (int i = 0; i < f - n; ++i) b.put('0');
      b.put(d.digits, n);
    }
  }
  trimFraction(b.text);
  b.put(' ');
  return b.text;
}

void printNumber(float value, SourceLine where) {
  Console& con = Console::current();
  con.checkBreak();
  if (!std::isfinite(value)) raiseError(ErrorNumber::Overflow, locationOf(where));
  const NumberText text = formatNumber(value);
  con.applyLineRule(text.length);
  con.writeText(text);
}

}  // namespace kap
