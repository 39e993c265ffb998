#include "shell/platform.hpp"
#include "shell/shell.hpp"

int main() {
  kap::Platform platform;
  kap::runToEnd(platform.display(), platform.keyboard());
  platform.restore();
  return 0;
}
