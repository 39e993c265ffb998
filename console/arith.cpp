#include "console/arith.hpp"

#include "console/console.hpp"

namespace kap {

Wide operator/(Wide a, Wide b) {
  if (b.kind() == Wide::Kind::Zero) {
    ErrorTrap& trap = Console::current().trap();
    if (!trap.failurePending) {  // only the first failure of a statement counts
      trap.failurePending = true;
      trap.pending = ErrorNumber::DivisionByZero;
    }
    return Wide{0.0f};
  }
  return Wide::quotient(a, b);
}

float store(Wide result, SourceLine where) {
  ErrorTrap& trap = Console::current().trap();
  if (trap.failurePending) raiseError(trap.pending, locationOf(where));
  // Not a number: an invalid operation that is no division by zero (those
  // are error 11), such as inf - inf or 0 * inf: an illegal function call.
  if (result.kind() == Wide::Kind::NotANumber) raiseError(ErrorNumber::IllegalFunctionCall, locationOf(where));
  const float stored = roundToFloat(result);
  const auto bits = std::bit_cast<std::uint32_t>(stored);
  if ((bits & 0x7F800000u) == 0x7F800000u) raiseError(ErrorNumber::Overflow, locationOf(where));
  return stored;
}

}  // namespace kap
