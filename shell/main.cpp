#include "console/console.hpp"
#include "shell/platform.hpp"
#include "shell/shell.hpp"

int main() {
  kap::Platform platform;
  kap::Console console(platform.display(), platform.keyboard());
  try {
    kap::runProgram();
  } catch (const kap::RunEnded&) {
  }
  platform.restore();
  return 0;
}
