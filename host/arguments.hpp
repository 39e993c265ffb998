// The command line. Started without arguments the program takes over the
// screen; `--help` and `--version` answer on standard output instead, as an
// installed program does, and anything else is a wrong start. Every
// platform layer's program starts here (the page passes no arguments).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kap::host {

// The exit status of a start with an argument the program does not know.
inline constexpr int kWrongArgumentStatus = 2;

struct Start {
  enum class Action { Run, Help, Version, WrongArgument };
  Action action = Action::Run;
  // What to write: for Help and Version to standard output, for a wrong
  // argument to standard error (the line that names it, then the usage
  // line). Empty for Run.
  std::string text;
};

// What the arguments (without the program's name) ask for. An argument the
// program does not know makes the whole start wrong, wherever it stands;
// otherwise the first one decides.
Start startFor(std::span<const std::string_view> args);

// The usage line, as --help begins with it and a wrong argument ends with it.
std::string_view usageLine();

// The argument as it may be shown on a terminal: printable ASCII as it is,
// every other byte (control characters, escape sequences, bytes of other
// encodings) as \xNN, so that no byte of it acts on the terminal.
std::string shownArgument(std::string_view arg);

}  // namespace kap::host
