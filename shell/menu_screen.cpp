#include "shell/menu_screen.hpp"

#include "console/console.hpp"

namespace kap {

// What a menu's frame holds while the routine it called is left by a failure.
static_assert(kLeftWithoutCleanup<MenuOption, MenuScreen, const MenuOption*>);

std::string keyString;

void runMenuScreen(const MenuScreen& menu) {
  for (;;) {
    menu.draw();
    waitKey();
    keyString = readKey();
    // Each option is compared, in order, with the key string as it is at that
    // moment: a routine that returns may have changed it (a menu leaves its
    // own back key there).
    for (const MenuOption& option : menu.options) {
      if (keyString == option.key) option.routine();
    }
    if (menu.backKey && keyString == *menu.backKey) return;
  }
}

}  // namespace kap
