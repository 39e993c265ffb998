// The arithmetic of the calculations.
//
// Every value is stored as a 32-bit float. A formula is evaluated on Wide
// values, which carry a 64-bit significand, and its result goes through
// store(), which rounds to the nearest 32-bit value (ties to even). A
// division by zero, or a stored magnitude beyond the largest finite 32-bit
// value, is the failure of that statement: store() raises it before anything
// after the statement happens, and the target keeps its old value.
//
//   I = store(Wide{U} / R);
//   P = store(Wide{R} * (Wide{I} * I));
#pragma once

#include <limits>

#include "console/errors.hpp"

namespace kap {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the calculations need long double with a 64-bit significand "
              "(the x87 extended format of x86 and x86-64)");

class Wide {
 public:
  constexpr Wide(float v) : v_(v) {}                      // NOLINT: a stored value
  constexpr explicit Wide(long double v) : v_(v) {}       // a constant, e.g. Wide{3.1415L}
  constexpr long double value() const { return v_; }

  friend Wide operator+(Wide a, Wide b) { return Wide{a.v_ + b.v_}; }
  friend Wide operator-(Wide a, Wide b) { return Wide{a.v_ - b.v_}; }
  friend Wide operator*(Wide a, Wide b) { return Wide{a.v_ * b.v_}; }
  friend Wide operator/(Wide a, Wide b);  // records error 11 for a zero divisor

 private:
  long double v_;
};

// Rounds a finished formula to the 32-bit value it is stored as, raising the
// first failure of the statement (error 11, or error 6 on overflow).
float store(Wide result, SourceLine where = SourceLine::here());

// Rounds to the nearest 32-bit value, ties to even; an overflow gives infinity.
float roundToFloat(long double v);

}  // namespace kap
