#include "console/console.hpp"
#include "shell/shell.hpp"
#include "terminal/terminal.hpp"

int main() {
  kap::term::Terminal terminal;
  kap::Console console(terminal.display(), terminal.keyboard());
  kap::landIfLeft<kap::RunEnded>([] { kap::runProgram(); });
  terminal.restore();
  return 0;
}
