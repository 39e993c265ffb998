// The number reader under arbitrary typed lines (the first 255 bytes of the
// input, as the line editor keeps at most 255 codes).
//
// Invariants: it returns, with nothing (error 6) or a finite value, and that
// value is the one a second, plain reading of the line gives: the same
// lenient rules, and the exact decimal rounded to the nearest 32-bit value
// by exact big-number comparison (tests/console/exact_decimal.hpp), with a
// result below the normal range allowed to come out as 0.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/number_input.hpp"
#include "tests/console/exact_decimal.hpp"

namespace {

// What the line reads as: a value, or nothing when it is too large.
using Reading = std::optional<float>;

bool digit(char c) { return c >= '0' && c <= '9'; }

Reading radixReading(std::string_view s, std::size_t i) {
  int base = 8;
  if (i < s.size()) {
    const char r = s[i];
    if (r == 'H' || r == 'h') base = 16;
    else if (r == 'B' || r == 'b') base = 2;
    if (r == 'H' || r == 'h' || r == 'B' || r == 'b' || r == 'O' || r == 'o' || r == 'Q' || r == 'q') ++i;
  }
  long value = 0;
  std::size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const char c = s[i];
    int v = 99;
    if (digit(c)) v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v >= base) break;
    value = value * base + v;
    if (value > 65535) return 0.0f;
  }
  if (digits == 0) return 0.0f;
  return static_cast<float>(value >= 32768 ? value - 65536 : value);
}

Reading plainReading(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return radixReading(s, i + 1);

  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string digits;
  int fraction = 0;
  while (i < s.size() && digit(s[i])) digits += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) {
      digits += s[i++];
      ++fraction;
    }
  }
  if (digits.empty() || digits.size() > 18) return 0.0f;

  long exponent = 0;
  if (i < s.size() && std::string_view("EeDd").find(s[i]) != std::string_view::npos) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    std::string e;
    while (i < s.size() && digit(s[i])) e += s[i++];
    if (e.empty()) return 0.0f;
    const std::size_t nonZero = e.find_first_not_of('0');
    if (nonZero != std::string::npos && e.size() - nonZero > 3) return 0.0f;  // beyond 999
    exponent = nonZero == std::string::npos ? 0 : std::stol(e.substr(nonZero));
    if (exponent > 324) return 0.0f;
    if (negativeExponent) exponent = -exponent;
  }
  const long t = exponent - fraction;
  if (t < -306 || t > 306) return 0.0f;

  const Reading magnitude = kap::test::nearestFloat(digits, static_cast<int>(t));
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

[[noreturn]] void fail(const char* what, std::string_view line, Reading got, Reading want) {
  std::fprintf(stderr, "parseNumber fuzz: %s\nline: \"", what);
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '"' && c != '\\') std::fputc(c, stderr);
    else std::fprintf(stderr, "\\x%02X", u);
  }
  std::fprintf(stderr, "\"\ngot %s %.9g, expected %s %.9g\n", got ? "value" : "error 6", got ? double(*got) : 0.0,
               want ? "value" : "error 6", want ? double(*want) : 0.0);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size < kap::kMaxLineLength ? size : kap::kMaxLineLength);
  const Reading got = kap::parseNumber(line);
  const Reading want = plainReading(line);
  if (got && !std::isfinite(*got)) fail("not a finite value", line, got, want);
  if (got.has_value() != want.has_value()) fail("error 6 where the other reading differs", line, got, want);
  if (!got) return 0;
  const bool tiny = std::fabs(*want) < FLT_MIN;
  if (*got != *want && !(tiny && *got == 0.0f)) fail("another value", line, got, want);
  return 0;
}
