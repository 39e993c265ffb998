// The end of a run whose terminal failed it, and of a start the program
// cannot serve: one line on standard error, in the words of the program's
// other messages, and a status that says it failed. The caller hands the
// terminal back first (a wrong start has touched nothing).
#pragma once

#include <optional>
#include <string_view>

namespace kap::term {

// The exit status of a run the terminal failed, and of a wrong start.
inline constexpr int kFailedRunStatus = 1;

enum class Failure {
  Output,          // the frames cannot be written (the terminal closed, a full disk)
  Input,           // the keys cannot be read (not their end: a failing read or wait)
  SettingModes,    // the terminal refuses raw mode
  RestoringModes,  // the terminal refuses its modes as found
};

// The line for this failure, which names the cause (an errno value).
std::string lineFor(Failure what, int error);

// Writes the line to standard error and ends the process with
// kFailedRunStatus.
[[noreturn]] void endRun(Failure what, int error);

// Why the program cannot be started as it is, or nothing: the keys come
// from a terminal while the screen would go elsewhere (the user would type
// blind), or the screen would go to a terminal that TERM says can show no
// screen. A closed output is no wrong start (the run fails at its first
// frame), and neither is TERM unset. `term`: TERM, nullptr when unset.
std::optional<std::string_view> wrongStart(bool keysFromTerminal, bool outputOpen, bool outputTerminal,
                                           const char* term);

// Writes the line to standard error and ends the process with
// kFailedRunStatus.
[[noreturn]] void endWrongStart(std::string_view line);

}  // namespace kap::term
