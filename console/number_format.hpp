// The one display format of numbers: sign character, 16 significant digits
// of the stored value in whole-number, fixed-point or exponent layout, and
// one trailing space.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/errors.hpp"

namespace kap {

// At most 24 characters: " 1.000000027256422E+016 ".
struct NumberText {
  char chars[24]{};
  std::uint8_t length = 0;
  constexpr std::string_view view() const { return {chars, length}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
};

// The number text of a finite value: a 32-bit value widened without change,
// or a whole number such as an error number or a failure location. A value
// that is not finite has no number text; the result is then empty.
NumberText formatNumber(double value);

// printText of formatNumber(value); a value that is not finite writes
// nothing and raises error 6.
void printNumber(float value, SourceLine where = SourceLine::here());

}  // namespace kap
