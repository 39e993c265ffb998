#include "console/arith.hpp"

#include <cmath>

#include "console/console.hpp"

namespace kap {

Wide operator/(Wide a, Wide b) {
  if (b.v_ == 0) {
    ErrorTrap& trap = Console::current().trap();
    if (!trap.failurePending) {  // only the first failure of a statement counts
      trap.failurePending = true;
      trap.pending = ErrorNumber::DivisionByZero;
    }
    return Wide{0.0L};
  }
  return Wide{a.v_ / b.v_};
}

float roundToFloat(long double v) {
  // One rounding from the 64-bit significand to 24 bits, to nearest, ties to
  // even (the default rounding mode); beyond the range it gives infinity.
  return static_cast<float>(v);
}

float store(Wide result, SourceLine where) {
  ErrorTrap& trap = Console::current().trap();
  if (trap.failurePending) raiseError(trap.pending, locationOf(where));
  // Not a number: an invalid operation that is no division (those are
  // error 11), which is an illegal function call.
  if (std::isnan(result.value())) raiseError(ErrorNumber::IllegalFunctionCall, locationOf(where));
  const float stored = roundToFloat(result.value());
  if (!std::isfinite(stored)) raiseError(ErrorNumber::Overflow, locationOf(where));
  return stored;
}

}  // namespace kap
