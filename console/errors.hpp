// The single failure path of the system and its error trap.
//
// A failure leaves through raiseError. While the trap is armed and not busy
// it becomes a TrappedFailure, which leaves the running screen and every
// menu above it for the main menu's loop (console/nonlocal_exit.hpp); that
// loop runs the trap target.
// Otherwise the fatal error message is written and the run ends.
#pragma once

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

// Leaves for the loop that armed the trap. Raised only by raiseError.
struct TrappedFailure {
  ErrorNumber error;
  int location;
};

void armErrorTrap(TrapTarget target);
TrapTarget trapTarget();
bool trapBusy();

// The failure location of a statement: the source line that carries it out.
// Taken as a default argument, here() is the line of the caller.
struct SourceLine {
  int line = 0;
  static constexpr SourceLine here(int n = __builtin_LINE()) { return SourceLine{n}; }
};

inline int locationOf(SourceLine where) { return where.line; }

[[noreturn]] void raiseError(ErrorNumber error, int location);

}  // namespace kap
