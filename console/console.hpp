// The text console: the screen of 80 x 25 cells with its current colour and
// cursor, the writing rules, key waits that leave the key pending, the break
// request, and the state of the error trap. One console exists for the whole
// run; the screens reach it through the free functions at the end of this
// file, which read like the operations they name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/display.hpp"
#include "console/errors.hpp"
#include "console/keyboard.hpp"
#include "console/nonlocal_exit.hpp"
#include "console/screen.hpp"

namespace kap {

class Console {
 public:
  Console(Display& display, Keyboard& keyboard);  // becomes the current console
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  static Console& current();

  // The console operations.
  void startConsole();
  void clearScreen();
  void setColor(int foreground, SourceLine where = SourceLine::here());
  void setColor(int foreground, int background, SourceLine where = SourceLine::here());
  void printText(std::string_view text);
  void endLine();
  void printRepeated(std::uint8_t glyph, int count);
  void waitKey();
  std::string readKey();
  [[noreturn]] void endRun();

  // Building blocks of number display and number input.
  void checkBreak();                       // acts on a recorded break request
  void applyLineRule(std::size_t length);  // endLine first if the text would not fit
  void writeText(std::string_view codes);  // the writing step over one text
  void setCursorVisible(bool visible) { cursor_.visible = visible; }
  bool cursorVisible() const { return cursor_.visible; }
  Key waitForTypedKey();  // a key wait of the line editor
  void flush();           // hands the frame to the display
  void setAttribute(std::uint8_t attr) { attr_ = attr; }

  // State, for the error trap, the tests and the end of the run.
  const Grid& grid() const { return grid_; }
  Cursor cursor() const { return cursor_; }
  std::uint8_t attribute() const { return attr_; }
  bool pendingLineAdvance() const { return pendingAdvance_; }
  bool keyPending();  // the keyboard look
  ErrorTrap& trap() { return trap_; }

 private:
  void writeCode(std::uint8_t code, bool lastOfText);
  void storeAndAdvance(std::uint8_t code, bool lastOfText);
  void carryOutPendingAdvance();
  void scrollWindow();
  void moveCursorRight();
  void moveCursorLeft();
  [[noreturn]] void actOnBreak();

  Display& display_;
  Keyboard& keyboard_;
  Grid grid_{};
  std::uint8_t attr_ = 0x07;
  Cursor cursor_{};
  bool pendingAdvance_ = false;
  std::optional<Key> slot_;
  ErrorTrap trap_;
  Console* previous_ = nullptr;
};

// A text for printText. A plain literal must be ASCII, so that a glyph can
// only reach a screen through a _cp literal, checked at compile time:
//   printText("Druk toets.....");   printText("Waarde in Ω: "_cp);
class ScreenText {
 public:
  template <std::size_t N>
  consteval ScreenText(const char (&s)[N]) : codes_(s, N - 1) {  // NOLINT: implicit by design
    for (char c : codes_) {
      if (static_cast<unsigned char>(c) >= 0x80) detail::characterNotInCodePage437();
    }
  }
  template <std::size_t N>
  constexpr ScreenText(const Cp437Text<N>& t) : codes_(t.view()) {}  // NOLINT
  // CP437 codes made at run time (one glyph, a number text).
  static constexpr ScreenText codes(std::string_view c) { return ScreenText(c, 0); }
  constexpr operator std::string_view() const { return codes_; }  // NOLINT

 private:
  constexpr ScreenText(std::string_view c, int) : codes_(c) {}
  std::string_view codes_;
};

// The operations as the screens use them, on the current console.
inline void startConsole() { Console::current().startConsole(); }
inline void clearScreen() { Console::current().clearScreen(); }
inline void setColor(int foreground, SourceLine where = SourceLine::here()) {
  Console::current().setColor(foreground, where);
}
inline void setColor(int foreground, int background, SourceLine where = SourceLine::here()) {
  Console::current().setColor(foreground, background, where);
}
inline void printText(ScreenText text) { Console::current().printText(text); }
inline void endLine() { Console::current().endLine(); }
inline void printRepeated(std::uint8_t glyph, int count) { Console::current().printRepeated(glyph, count); }
inline void waitKey() { Console::current().waitKey(); }
inline std::string readKey() { return Console::current().readKey(); }
[[noreturn]] inline void endRun() { Console::current().endRun(); }

// The bar of the title, menus and tables: 75 copies of one glyph, no line end.
inline void bar(std::uint8_t glyph) { printRepeated(glyph, 75); }

// The bar above and below the choices of every menu: 75 of ■ (254).
inline constexpr std::uint8_t kMenuBarGlyph = 254;
inline void menuBar() { bar(kMenuBarGlyph); }

}  // namespace kap
