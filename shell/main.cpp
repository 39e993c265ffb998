#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/arguments.hpp"
#include "shell/platform.hpp"
#include "shell/shell.hpp"

namespace {

// Writes the text whole to the stream; returns whether it got there.
bool writeAll(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const kap::host::Start start = kap::host::startFor(args);
  switch (start.action) {
    case kap::host::Start::Action::Run: break;
    case kap::host::Start::Action::WrongArgument: writeAll(stderr, start.text); return kap::host::kWrongArgumentStatus;
    case kap::host::Start::Action::Help:
    case kap::host::Start::Action::Version:
      // An answer that could not be written (a full disk) is no success.
      if (writeAll(stdout, start.text)) return 0;
      std::fprintf(stderr, "kaptorina: de uitvoer mislukt: %s\n", std::strerror(errno));
      return 1;
  }
  kap::Platform platform;
  kap::runToEnd(platform.display(), platform.keyboard());
  platform.restore();
  return 0;
}
