#include "shell/shell.hpp"
#include "terminal/terminal.hpp"

int main() {
  kap::term::Terminal terminal;
  kap::runToEnd(terminal.display(), terminal.keyboard());
  terminal.restore();
  return 0;
}
