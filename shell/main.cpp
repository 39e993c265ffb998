#include "shell/shell.hpp"

// The platform layer: the terminal, or the page's terminal on WebAssembly.
#if defined(__wasi__)
#include "web/web_terminal.hpp"
using PlatformTerminal = kap::web::Terminal;
#else
#include "terminal/terminal.hpp"
using PlatformTerminal = kap::term::Terminal;
#endif

int main() {
  PlatformTerminal terminal;
  kap::runToEnd(terminal.display(), terminal.keyboard());
  terminal.restore();
  return 0;
}
