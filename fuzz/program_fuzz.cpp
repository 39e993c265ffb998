// The whole program in-process, driven by the fuzz input as a key stream
// against an in-memory display. At every blocking key wait the screen must
// hold (tests/support/watched_keyboard.hpp), and the run may end only at
// the stop screen after "9", through a break request acted upon, or at the
// end of the input. Anything else (the fatal error message, an exception
// that escapes, a crash, a hang) is a finding.
//
// Input bytes, one key each:
//   FF s   an extended key: code 0, scan code s
//   FE     a break request (Ctrl+Break), recorded when the keys before it are taken
//   FD     switches between keys pressed at the next blocking wait (the start)
//          and keys typed ahead, already queued when the program looks
//   other  an ordinary key with that code (Enter, Backspace, Tab and Esc with
//          their scan codes; 0 reads as Ctrl+@, code 0 with scan code 3)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/console.hpp"
#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"
#include "tests/support/memory_display.hpp"
#include "tests/support/screen_dump.hpp"
#include "tests/support/scripted_keyboard.hpp"
#include "tests/support/watched_keyboard.hpp"

namespace {

using kap::Key;
using kap::test::ScriptedKeyboard;

kap::Key ordinaryKey(std::uint8_t b) {
  switch (b) {
    case 0: return Key{0, 3};
    case 8: return Key{8, 14};
    case 9: return Key{9, 15};
    case 13: return Key{13, 28};
    case 27: return Key{27, 1};
    default: return Key{b, 0};
  }
}

void script(ScriptedKeyboard& keys, const std::uint8_t* data, std::size_t size) {
  bool atWait = true;
  for (std::size_t i = 0; i < size; ++i) {
    Key key;
    switch (data[i]) {
      case 0xFF:
        if (++i == size) return;
        key = Key{0, data[i]};
        break;
      case 0xFE: keys.breakKey(); continue;
      case 0xFD: atWait = !atWait; continue;
      default: key = ordinaryKey(data[i]); break;
    }
    if (atWait) keys.pressAtWait(key);
    else keys.press(key);
  }
}

[[noreturn]] void fail(const char* what, const kap::test::MemoryDisplay& screen, const std::string& detail = {}) {
  std::fprintf(stderr, "program fuzz: %s%s%s\n%s\n", what, detail.empty() ? "" : ": ", detail.c_str(),
               kap::test::dumpScreen(screen.grid, screen.cursor).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedKeyboard source(ScriptedKeyboard::AtEnd::EndOfInput);
  script(source, data, size);
  kap::test::WatchedKeyboard keys(source);
  kap::test::MemoryDisplay display;  // the run ends with its last frame shown
  keys.setStackBase();

  if (!kap::runToEnd(display, keys)) fail("runProgram returned", display);
  if (!keys.fault.empty()) fail("invariant broken", display, keys.fault);

  // The three ways a run may end.
  if (keys.breakActedOn || source.inputEnded()) return 0;
  if (kap::test::showsStopScreen(display.grid, display.cursor) && kap::keyString == "9") return 0;
  fail("the run ended neither at the stop screen, nor by a break, nor at the end of the input", display);
}
