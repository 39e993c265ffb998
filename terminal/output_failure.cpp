/*
 * Reports a failed output on standard error with plain write calls, which can fail in their turn,
 * then leaves the process with a fixed status.
 */
#include "terminal/output_failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kap::term {

void endRunOnFailedOutput(int error) {
  std::string line = "kaptorina: de uitvoer naar de terminal mislukt: ";
  line += std::strerror(error);
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = write(STDERR_FILENO, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // standard error is gone too: the status says it all
    }
  }
  // _exit runs no atexit handlers or static destructors and flushes no stdio buffers.
  _exit(kFailedOutputStatus);
}

}  // namespace kap::term
