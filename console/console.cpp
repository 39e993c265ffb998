/*
 * Keeps a text screen as a grid of cells, each a character code with its colours, and hands out
 * typed keys one at a time. Printed text passes the break check and the line rule, then each code
 * is stored at the cursor or carried out as a control. The display gets the grid at a flush, which
 * the key waits do before they block. A pause leaves its key in the shared slot, where the next
 * read finds it.
 */
#include "console/console.hpp"

#include <cassert>

namespace kap {

// What the console's own frames hold when a break or a failure leaves them.
static_assert(kLeftWithoutCleanup<Key, std::optional<Key>, std::string_view, ScreenText, Cursor>);
namespace {

Console* g_current = nullptr;

// Codes below 32 that the writing step carries out instead of showing.
constexpr std::uint8_t kBell = 7, kTab = 9, kLineFeed = 10, kHome = 11, kFormFeed = 12, kReturn = 13, kRight = 28,
                       kLeft = 29, kUp = 30, kDown = 31;

}  // namespace

Console::Console(Display& display, Keyboard& keyboard) : display_(display), keyboard_(keyboard), previous_(g_current) {
  g_current = this;
}

// Consoles must be destroyed in reverse order of creation, or the current pointer would name one
// that is gone.
Console::~Console() { g_current = previous_; }

Console& Console::current() {
  assert(g_current != nullptr && "no console has been created");
  return *g_current;
}

void Console::startConsole() {
  // The display is taken as it is found; the first screen clears it.
  attr_ = 0x07;
  cursor_.visible = false;
  pendingAdvance_ = false;
  slot_.reset();
  keyboard_.clearBreak();
}

void Console::clearScreen() {
  for (auto& row : grid_) row.fill(Cell{32, attr_});
  cursor_.row = 1;
  cursor_.col = 1;
  pendingAdvance_ = false;
}

void Console::setColor(int foreground, SourceLine where) {
  if (foreground < 0 || foreground > 31) raiseError(ErrorNumber::IllegalFunctionCall, locationOf(where));
  // Foregrounds 16 to 31 are colours 0 to 15 with bit 7 set: 28 gives 0x8C on black. The
  // background bits stay.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (foreground & 0x0F) | (foreground >= 16 ? 0x80 : 0));
}

void Console::setColor(int foreground, int background, SourceLine where) {
  setColor(foreground, where);
  if (background < 0 || background > 15) raiseError(ErrorNumber::IllegalFunctionCall, locationOf(where));
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((background & 0x07) << 4));
}

void Console::checkBreak() {
  if (keyboard_.pollBreak()) actOnBreak();
}

void Console::applyLineRule(std::size_t length) {
  if (pendingAdvance_) return;  // the text starts on the fresh row 24 anyway
  // At column 75 a text of 6 codes ends on column 80 and stays; one of 7 moves to a new line
  // first. Texts longer than a row start at the cursor and wrap.
  if (length <= kCols && static_cast<std::size_t>(cursor_.col) + length - 1 > kCols) endLine();
}

void Console::printText(std::string_view text) {
  checkBreak();
  applyLineRule(text.size());
  writeText(text);
}

void Console::writeText(std::string_view codes) {
  if (codes.empty()) return;
  carryOutPendingAdvance();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    writeCode(static_cast<std::uint8_t>(codes[i]), i + 1 == codes.size());
  }
}

void Console::writeCode(std::uint8_t code, bool lastOfText) {
  switch (code) {
    case kReturn:
    case kLineFeed: endLine(); return;
    case kTab: {
      // Spaces up to the next tab stop: columns 9, 17, 25 and so on. The
      // count is fixed first, because the last space of a text at column 80
      // of row 24 leaves the cursor there (pending line advance).
      const int spaces = 8 - (cursor_.col - 1) % 8;
      for (int k = 1; k <= spaces; ++k) storeAndAdvance(32, lastOfText && k == spaces);
      return;
    }
    case kBell: display_.beep(); return;
    case kHome:
      cursor_.row = 1;
      cursor_.col = 1;
      return;
    case kFormFeed: clearScreen(); return;
    case kRight: moveCursorRight(); return;
    case kLeft: moveCursorLeft(); return;
    case kUp:
      if (cursor_.row > 1) --cursor_.row;
      return;
    case kDown:
      if (cursor_.row < kWindowRows) ++cursor_.row;
      return;
    default: storeAndAdvance(code, lastOfText); return;
  }
}

void Console::storeAndAdvance(std::uint8_t code, bool lastOfText) {
  grid_[static_cast<std::size_t>(cursor_.row - 1)][static_cast<std::size_t>(cursor_.col - 1)] = Cell{code, attr_};
  if (cursor_.col < kCols) {
    ++cursor_.col;
  } else if (cursor_.row < kWindowRows) {
    ++cursor_.row;
    cursor_.col = 1;
  } else if (!lastOfText) {
    scrollWindow();
    cursor_.col = 1;
  } else {
    // Scrolling now would lose the top row even if nothing more were printed.
    pendingAdvance_ = true;  // the cursor stays on column 80 until then
  }
}

// Left and right wrap between rows but stop at the window's corners; unlike stored text, they
// never scroll.
void Console::moveCursorRight() {
  if (cursor_.col < kCols) {
    ++cursor_.col;
  } else if (cursor_.row < kWindowRows) {
    ++cursor_.row;
    cursor_.col = 1;
  }
}

void Console::moveCursorLeft() {
  if (cursor_.col > 1) {
    --cursor_.col;
  } else if (cursor_.row > 1) {
    --cursor_.row;
    cursor_.col = kCols;
  }
}

void Console::carryOutPendingAdvance() {
  if (!pendingAdvance_) return;
  scrollWindow();
  cursor_.row = kWindowRows;
  cursor_.col = 1;
  pendingAdvance_ = false;
}

void Console::scrollWindow() {
  // Runs from the top down, so each row is copied before it is overwritten. Rows below the window
  // stay as they are.
  for (std::size_t r = 0; r + 1 < kWindowRows; ++r) grid_[r] = grid_[r + 1];
  grid_[kWindowRows - 1].fill(Cell{32, attr_});
}

void Console::endLine() {
  // After a text that filled row 24 this scrolls twice, leaving a blank row, just as a full row
  // higher up does.
  carryOutPendingAdvance();
  cursor_.col = 1;
  if (cursor_.row < kWindowRows) {
    ++cursor_.row;
  } else {
    scrollWindow();
  }
}

void Console::printRepeated(std::uint8_t glyph, int count) {
  const char one = static_cast<char>(glyph);
  // Each glyph is a text of its own, so a break is noticed between glyphs.
  for (int i = 0; i < count; ++i) printText(std::string_view(&one, 1));
}

bool Console::keyPending() {
  // A key already in the slot is kept, not replaced by a newer one.
  if (!slot_) slot_ = keyboard_.nextKey(Wait::None);
  return slot_.has_value();
}

void Console::flush() { display_.present(grid_, cursor_); }

void Console::waitKey() {
  // The key is not taken out here, so a later readKey() returns it at once.
  while (!keyPending()) {
    flush();
    slot_ = keyboard_.nextKey(Wait::ForKey);
    if (!slot_ && keyboard_.inputEnded()) actOnBreak();  // no key can ever end this pause
  }
}

std::string Console::readKey() {
  if (!keyPending()) return {};
  checkBreak();
  const Key key = *slot_;
  slot_.reset();
  // A key without a character code becomes two characters, a zero and its scan code, so it cannot
  // match a one-character choice.
  if (key.code == 0) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.code));
}

Key Console::waitForTypedKey() {
  for (;;) {
    checkBreak();
    if (keyPending()) {
      const Key key = *slot_;
      slot_.reset();
      return key;
    }
    flush();
    slot_ = keyboard_.nextKey(Wait::ForKeyOrBreak);
    if (!slot_ && keyboard_.inputEnded()) actOnBreak();
  }
}

void Console::actOnBreak() {
  // The request is cleared and waiting keys are dropped before the run ends, so neither carries
  // over.
  keyboard_.clearBreak();
  slot_.reset();
  keyboard_.discardTypeAhead();
  endRun();
}

void Console::endRun() {
  cursor_.visible = true;
  // The last screen must be shown before leaveTo(), which does not come back here.
  flush();
  leaveTo(RunEnded{});  // to the program's entry point, which ends the process with status 0
}

}  // namespace kap
