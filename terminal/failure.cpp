/*
 * Builds one-line error messages and ends the process with them. endRun() composes its line from a
 * failure and an errno value, while endWrongStart() is given one, such as wrongStart() returns.
 * Both finish in endWithLine().
 */
#include "terminal/failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kap::term {
namespace {

[[noreturn]] void endWithLine(std::string line) {
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    // write() may accept part of the line: if 20 of 50 bytes go out, the next pass sends the other
    // 30.
    const ssize_t n = write(STDERR_FILENO, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // standard error is gone too: the status says it all
    }
  }
  // _exit() runs no static destructors or atexit handlers, so cleanup left to those does not
  // happen.
  _exit(kFailedRunStatus);
}

}  // namespace

std::string lineFor(Failure what, int error) {
  std::string line = "kaptorina: ";
  switch (what) {
    case Failure::Output: line += "de uitvoer naar de terminal mislukt: "; break;
    case Failure::Input: line += "het lezen van de toetsen mislukt: "; break;
    case Failure::SettingModes: line += "het instellen van de terminal mislukt: "; break;
    case Failure::RestoringModes: line += "het terugzetten van de terminal mislukt: "; break;
  }
  line += std::strerror(error);
  return line;
}

void endRun(Failure what, int error) { endWithLine(lineFor(what, error)); }

std::optional<std::string_view> wrongStart(bool keysFromTerminal, bool outputOpen, bool outputTerminal,
                                           const char* term) {
  if (keysFromTerminal && outputOpen && !outputTerminal) {
    return "kaptorina: de standaarduitvoer is geen terminal: het scherm zou onzichtbaar blijven";
  }
  // The null test comes first because a string_view cannot be built from a null pointer.
  if (outputTerminal && term != nullptr && std::string_view(term) == "dumb") {
    return "kaptorina: de terminal is van het type dumb: die kan het scherm niet tonen";
  }
  return std::nullopt;
}

void endWrongStart(std::string_view line) { endWithLine(std::string(line)); }

}  // namespace kap::term
