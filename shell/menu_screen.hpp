// The key string that every menu shares, and the one dispatch routine that
// every menu loop runs: a menu is data, its drawing routine, its option keys
// with the routines they call, and its back key.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kap {

// The last key taken by a menu or the title screen: empty, one character,
// or code 0 followed by the scan code of an extended key.
extern std::string keyString;

struct MenuOption {
  std::string_view key;
  void (*routine)();
};

struct MenuScreen {
  void (*draw)();  // clears the screen, discards one pending key, draws the lines
  std::span<const MenuOption> options;
  std::optional<std::string_view> backKey;
};

// Draws the menu, takes a key and dispatches it, pass after pass, until the
// back key is taken; then returns. A menu without a back key never returns.
void runMenuScreen(const MenuScreen& menu);

}  // namespace kap
