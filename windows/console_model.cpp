#include "windows/console_model.hpp"

#include <algorithm>

#include "console/cp437.hpp"

namespace kap::win {

void frameCells(const Grid& grid, bool blinkVisible, ConsoleFrame& out) {
  std::size_t i = 0;
  for (const auto& row : grid) {
    for (const Cell& cell : row) {
      const bool off = blinksOf(cell.attr) && !blinkVisible;
      out[i++] =
          ConsoleCell{off ? u' ' : static_cast<char16_t>(kCp437Glyph[cell.glyph]), consoleAttributeOf(cell.attr)};
    }
  }
}

bool hasBlinkingGlyph(const Grid& grid) {
  for (const auto& row : grid) {
    for (const Cell& cell : row) {
      if (blinksOf(cell.attr) && kCp437Glyph[cell.glyph] != U' ') return true;
    }
  }
  return false;
}

std::array<std::uint32_t, 16> consoleColourTable() {
  std::array<std::uint32_t, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint32_t rgb = kPalette[i];
    table[i] = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  }
  return table;
}

bool blinkVisibleAt(std::chrono::steady_clock::duration elapsed) { return (elapsed / kBlinkPhase) % 2 == 0; }

std::chrono::steady_clock::duration untilBlinkChange(std::chrono::steady_clock::duration elapsed) {
  const std::chrono::steady_clock::duration phase = kBlinkPhase;
  return phase - elapsed % phase;
}

DrawStep nextDrawStep(const Shown& shown, const WindowArea& window, const Grid& grid, const Cursor& cursor,
                      bool blinkVisible, bool finalFrame) {
  if (!fitsGrid(window) && !finalFrame) {
    const bool noticeShown = shown.what == Shown::What::Notice && shown.window == window;
    return noticeShown ? DrawStep::Nothing : DrawStep::Notice;
  }
  if (shown.what != Shown::What::Frame || !(shown.window == window)) return DrawStep::FrameAndBlanks;
  const bool same = shown.grid == grid && shown.cursor == cursor && shown.blinkVisible == blinkVisible;
  return same ? DrawStep::Nothing : DrawStep::Frame;
}

std::optional<std::chrono::milliseconds> keyWaitTimeout(bool fits, bool blinking,
                                                        std::chrono::steady_clock::duration elapsed) {
  if (!fits) return kSizePoll;
  if (!blinking) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(untilBlinkChange(elapsed));
}

namespace {

// The PC scan codes of one extended key, plain and with each modifier.
// Where the PC has no code of its own for a combination it gives the plain
// one. Alt wins over Ctrl, Ctrl over Shift.
struct Family {
  std::uint8_t plain, shift, ctrl, alt;
};

std::optional<Family> familyOf(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case vk::kUp: return Family{72, 72, 141, 152};
    case vk::kDown: return Family{80, 80, 145, 160};
    case vk::kLeft: return Family{75, 75, 115, 155};
    case vk::kRight: return Family{77, 77, 116, 157};
    case vk::kHome: return Family{71, 71, 119, 151};
    case vk::kEnd: return Family{79, 79, 117, 159};
    case vk::kPrior: return Family{73, 73, 132, 153};
    case vk::kNext: return Family{81, 81, 118, 161};
    case vk::kInsert: return Family{82, 82, 146, 162};
    case vk::kDelete: return Family{83, 83, 147, 163};
    case vk::kF12 - 1: return Family{133, 135, 137, 139};  // F11
    case vk::kF12: return Family{134, 136, 138, 140};
    default: break;
  }
  if (virtualKey >= vk::kF1 && virtualKey < vk::kF1 + 10) {  // F1..F10
    const int n = virtualKey - vk::kF1 + 1;
    return Family{static_cast<std::uint8_t>(58 + n), static_cast<std::uint8_t>(83 + n),
                  static_cast<std::uint8_t>(93 + n), static_cast<std::uint8_t>(103 + n)};
  }
  return std::nullopt;
}

// Alt with a key of the main block, by the key's place (its scan code):
// the PC gives code 0 and the scan code for letters and the punctuation
// between them, its codes 120-131 for the row of digits, 165 for Alt+Tab.
std::optional<std::uint8_t> altScanOf(std::uint16_t scanCode) {
  if (scanCode >= 2 && scanCode <= 13) return static_cast<std::uint8_t>(scanCode + 118);
  if (scanCode == scan::kTab) return scan::kAltTab;
  const bool block = scanCode == 1 || scanCode == 14 || (scanCode >= 16 && scanCode <= 28) ||
                     (scanCode >= 30 && scanCode <= 41) || (scanCode >= 43 && scanCode <= 53);
  if (block) return static_cast<std::uint8_t>(scanCode);
  return std::nullopt;
}

KeyInput pressed(std::uint8_t code, std::uint8_t scanCode, int count) {
  return KeyInput{KeyInput::Kind::Key, Key{code, scanCode}, count};
}

}  // namespace

KeyInput keyInputOf(const KeyEvent& e) {
  const bool ctrl = (e.controlKeys & (keystate::kLeftCtrl | keystate::kRightCtrl)) != 0;
  const bool alt = (e.controlKeys & (keystate::kLeftAlt | keystate::kRightAlt)) != 0;
  const bool shift = (e.controlKeys & keystate::kShift) != 0;
  const auto scanByte = static_cast<std::uint8_t>(e.scanCode & 0xFF);

  if (!e.down) {
    // Alt+numpad digits: the character comes with the release of Alt.
    if (e.virtualKey == vk::kMenu && e.unicodeChar != 0) {
      if (const auto code = cp437FromUnicode(e.unicodeChar)) return pressed(*code, 0, 1);
    }
    return {};
  }
  const int count = e.repeat > 0 ? e.repeat : 1;

  if (e.virtualKey == vk::kCancel) {
    if (ctrl && !shift && !alt) return KeyInput{KeyInput::Kind::Break, {}, 1};
    return {};
  }
  const bool keypad =
      (e.controlKeys & keystate::kEnhanced) == 0 && e.virtualKey >= vk::kPrior && e.virtualKey <= vk::kDelete;
  // Alt with the keypad's digits (cursor keys while Num Lock is off) types
  // a character by its number, which comes with the release of Alt.
  if (alt && keypad) return {};
  if (const auto family = familyOf(e.virtualKey)) {
    const std::uint8_t scanCode = alt ? family->alt : ctrl ? family->ctrl : shift ? family->shift : family->plain;
    return pressed(0, scanCode, count);
  }
  // AltGr arrives as Ctrl+Alt together with the character it makes.
  if (alt && !ctrl) {
    if (const auto scanCode = altScanOf(e.scanCode)) return pressed(0, *scanCode, count);
  }
  switch (e.virtualKey) {
    case vk::kEscape: return pressed(27, scan::kEsc, count);
    case vk::kReturn: return pressed(ctrl ? 10 : 13, scan::kEnter, count);
    case vk::kBack: return pressed(ctrl ? 127 : 8, scan::kBackspace, count);
    case vk::kTab:
      if (shift) return pressed(0, scan::kTab, count);
      if (ctrl) return pressed(0, 148, count);
      return pressed(9, scan::kTab, count);
    default: break;
  }
  const char16_t c = e.unicodeChar;
  if (c == 0) {
    if (ctrl && e.virtualKey == '2') return pressed(0, scan::kCtrlAt, count);
    return {};  // Shift, Ctrl, Alt, Caps Lock and the like on their own
  }
  // Ctrl with a letter and the like: the control code itself is the key.
  if (c < 32 || c == 127) return pressed(static_cast<std::uint8_t>(c), scanByte, count);
  if (const auto code = cp437FromUnicode(c)) return pressed(*code, scanByte, count);
  return {};  // no CP437 glyph (a surrogate half among them): dropped
}

void queueInput(const KeyInput& input, host::TypeAhead& typeAhead) {
  switch (input.kind) {
    case KeyInput::Kind::Nothing: return;
    case KeyInput::Kind::Key: return typeAhead.add(input.key, input.count);
    case KeyInput::Kind::Break: return typeAhead.addBreak();
  }
}

std::size_t recordsThatFit(std::span<const KeyInput> records, const host::TypeAhead& typeAhead) {
  if (typeAhead.held()) return records.size();
  std::size_t room = typeAhead.room();
  std::size_t n = 0;
  for (const KeyInput& r : records) {
    const auto keys = static_cast<std::size_t>(r.kind == KeyInput::Kind::Key ? r.count : 0);
    if (keys > room && !(n == 0 && typeAhead.empty())) break;
    room -= std::min(keys, room);
    ++n;
  }
  return n;
}

}  // namespace kap::win
