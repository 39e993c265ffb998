// The single failure path of the system and its error trap.
//
// A failure leaves through raiseError. While the trap is armed and not busy
// it becomes a TrappedFailure exception, which unwinds the running screen and
// every menu above it to the main menu's loop; that loop runs the trap target.
// Otherwise the fatal error message is written and the run ends.
#pragma once

#include <source_location>

namespace kap {

enum class ErrorNumber : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  DivisionByZero = 11,
};

using TrapTarget = void (*)();

struct ErrorTrap {
  TrapTarget target = nullptr;
  bool busy = false;
  // The first arithmetic failure of the statement being carried out.
  bool failurePending = false;
  ErrorNumber pending = ErrorNumber::Overflow;
};

// Unwinds to the loop that armed the trap. Thrown only by raiseError.
struct TrappedFailure {
  ErrorNumber error;
  int location;
};

void armErrorTrap(TrapTarget target);
TrapTarget trapTarget();
bool trapBusy();

// The failure location of a statement: the source line that carries it out.
inline int locationOf(const std::source_location& where) { return static_cast<int>(where.line()); }

[[noreturn]] void raiseError(ErrorNumber error, int location);

}  // namespace kap
