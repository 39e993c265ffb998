#include "console/errors.hpp"

#include "console/arith.hpp"
#include "console/console.hpp"
#include "console/number_format.hpp"

namespace kap {

// What the frames between a failure and the main menu's loop hold: a screen
// keeps its numbers and formula terms, a statement its location.
static_assert(kLeftWithoutCleanup<float, Wide, SourceLine, ErrorNumber, TrappedFailure>);

void armErrorTrap(TrapTarget target) {
  ErrorTrap& trap = Console::current().trap();
  trap.target = target;
  trap.busy = false;
}

TrapTarget trapTarget() { return Console::current().trap().target; }

bool trapBusy() { return Console::current().trap().busy; }

void raiseError(ErrorNumber error, int location) {
  Console& con = Console::current();
  ErrorTrap& trap = con.trap();
  trap.failurePending = false;

  if (trap.target != nullptr && !trap.busy) {
    trap.busy = true;
    leaveTo(TrappedFailure{error, location});
  }

  // No trap to catch it: the fatal error message, then the end of the run.
  con.setAttribute(0x07);
  con.endLine();
  con.writeText("Error");
  con.writeText(formatNumber(static_cast<int>(error)));
  con.writeText(" at pgm-ctr:");
  con.writeText(formatNumber(location));
  con.endRun();
}

}  // namespace kap
