#include <charconv>
#include <cstdint>
#include <system_error>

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
      case 'H': case 'h': base = 16; ++i; break;
      case 'O': case 'o': case 'Q': case 'q': base = 8; ++i; break;
      case 'B': case 'b': base = 2; ++i; break;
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

  // D * 10^t rounded once, correctly, to the nearest 32-bit value.
  char text[kMaxDigits + 8];
  char* p = text;
  for (int k = 0; k < count; ++k) *p++ = digits[k];
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text, t).ptr;
  float magnitude = 0.0f;
  const auto r = std::from_chars(text, p, magnitude);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range either way: too large is a failure, too small is 0.
    int leading = 0;
    while (leading < count - 1 && digits[leading] == '0') ++leading;
    const bool tooLarge = t + (count - leading) - 1 > 0;
    if (tooLarge) return std::nullopt;
    magnitude = 0.0f;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace kap
