// Driving the whole program into the capacitor group: the title key and the
// menu keys are pressed at the waits that ask for them, as a user would;
// typed values are lines ended with Enter.
#pragma once

#include <initializer_list>
#include <string_view>

#include "shell/menu_screen.hpp"
#include "shell/shell.hpp"
#include "tests/support/program_driver.hpp"

namespace kap::test {

// Main-menu key "2" leads into the capacitor menu; `keys` follow from there.
inline ScriptedKeyboard& fromTitle(ScriptedKeyboard& keys, std::string_view menuKeys) {
  return keys.typeAtWait(" ").typeAtWait("2").typeAtWait(menuKeys);
}

inline ScriptedKeyboard& typeLines(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) keys.type(line).enter();
  return keys;
}

inline Outcome runWhole(ScriptedKeyboard& keys) {
  keyString.clear();
  return drive(keys, runProgram);
}

}  // namespace kap::test
