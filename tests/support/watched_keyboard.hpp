// A keyboard that checks, at every blocking key wait of a whole run, what
// must hold whatever was typed before: row 25 blank, the cursor inside the
// text window, the cursor shown only while a number is typed, every wait of
// each menu at one and the same stack depth (a menu level left behind by a
// recovery, or a menu entered again from inside itself, would make it
// deeper), and no wait deeper than kMaxDepth. It wraps the keyboard that
// supplies the keys.
//
// Used by the long in-process runs: the soak test and the program fuzzer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "tests/support/screen_dump.hpp"

namespace kap::test {

class WatchedKeyboard final : public Keyboard {
 public:
  // The deepest call chain of the program (main menu, capacitor menu, table
  // menu or screen, line editor, key wait) takes a few KiB of stack, about
  // 4 KiB with both sanitizers.
  static constexpr std::uintptr_t kMaxDepth = 32 * 1024;

  explicit WatchedKeyboard(Keyboard& keys) : keys_(keys) {}

  // Stack depths are measured from here: called in the frame that runs the
  // program.
  void setStackBase() { base_ = frame(); }

  std::optional<Key> nextKey(Wait wait) override {
    if (wait != Wait::None) watch(wait);
    return keys_.nextKey(wait);
  }
  bool inputEnded() const override { return keys_.inputEnded(); }
  bool breakRequested() const override { return keys_.breakRequested(); }
  void clearBreak() override {
    if (keys_.breakRequested()) breakActedOn = true;
    keys_.clearBreak();
  }
  void discardTypeAhead() override { keys_.discardTypeAhead(); }

  // The first invariant broken, with the wait at which it was seen; empty
  // while all hold.
  std::string fault;
  bool breakActedOn = false;
  long waits = 0;      // blocking key waits
  long lineWaits = 0;  // of them, key waits of the line editor
  long mainMenuWaits = 0;
  long errorScreenWaits = 0;
  std::uintptr_t mainMenuDepth = 0;  // bytes of stack below the base
  std::uintptr_t maxDepth = 0;

 private:
  // Where a call of this lies on the stack: the deeper the caller, the lower.
  [[gnu::noinline]] static std::uintptr_t frame() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  }

  void report(const std::string& what) {
    if (fault.empty()) fault = what + " (at blocking key wait " + std::to_string(waits) + ")";
  }

  // A menu is drawn afresh before each of its waits, so its glyphs and the
  // cursor identify it (FNV-1a over rows 1 to 24).
  static std::uint64_t screenId(const Console& con) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (int r = 0; r < kWindowRows; ++r) {
      for (const Cell& c : con.grid()[static_cast<std::size_t>(r)]) mix(c.glyph);
    }
    mix(static_cast<std::uint8_t>(con.cursor().row));
    mix(static_cast<std::uint8_t>(con.cursor().col));
    return h;
  }

  void watchMenuDepth(const Console& con, std::uintptr_t depth) {
    const std::uint64_t id = screenId(con);
    for (std::size_t i = 0; i < menuCount_; ++i) {
      if (menus_[i].id != id) continue;
      if (menus_[i].depth != depth) {
        report("menu \"" + rowCodes(con.grid(), 2) + rowCodes(con.grid(), 3) + "\" waits " + std::to_string(depth) +
               " bytes deep, first at " + std::to_string(menus_[i].depth));
      }
      return;
    }
    if (menuCount_ < menus_.size()) menus_[menuCount_++] = MenuSeen{id, depth};
  }

  void watch(Wait wait) {
    ++waits;
    const Console& con = Console::current();
    const Cursor cur = con.cursor();
    if (!rowCodes(con.grid(), 25).empty()) report("row 25 is not blank");
    if (cur.row < 1 || cur.row > kWindowRows || cur.col < 1 || cur.col > kCols) {
      report("cursor outside the text window: row " + std::to_string(cur.row) + ", column " + std::to_string(cur.col));
    }
    const bool typing = wait == Wait::ForKeyOrBreak;
    if (typing) ++lineWaits;
    if (cur.visible != typing) report(typing ? "cursor hidden while a number is typed" : "cursor shown at a key wait");

    const std::uintptr_t here = frame();
    const std::uintptr_t depth = base_ > here ? base_ - here : 0;
    if (depth > maxDepth) maxDepth = depth;
    if (depth > kMaxDepth) report("key wait " + std::to_string(depth) + " bytes deep");
    const auto& top = con.grid()[0];
    const bool menuBar = std::all_of(top.begin(), top.begin() + 75, [](const Cell& c) { return c.glyph == 0xFE; });
    if (!typing && menuBar) watchMenuDepth(con, depth);
    if (!typing && showsMainMenu(con.grid(), con.cursor())) {
      ++mainMenuWaits;
      if (mainMenuDepth == 0) mainMenuDepth = depth;
    }
    if (!typing && showsInputErrorScreen(con.grid(), con.cursor())) ++errorScreenWaits;
  }

  struct MenuSeen {
    std::uint64_t id;
    std::uintptr_t depth;
  };

  Keyboard& keys_;
  std::uintptr_t base_ = 0;
  std::array<MenuSeen, 32> menus_{};
  std::size_t menuCount_ = 0;
};

}  // namespace kap::test
