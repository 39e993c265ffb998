// The end of a run whose output is gone or keeps failing (the terminal
// closed, a full disk): nothing the program shows can be seen any more.
#pragma once

namespace kap::term {

// The exit status of a run ended by a failed output.
inline constexpr int kFailedOutputStatus = 1;

// Writes one line naming the cause (an errno value) to standard error and
// ends the process with kFailedOutputStatus. The caller hands the terminal
// back first.
[[noreturn]] void endRunOnFailedOutput(int error);

}  // namespace kap::term
