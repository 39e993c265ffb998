// The Windows console's rules below the API: cells and attributes, the
// colour table, the blink timing, key events, how they fill the type-ahead,
// and the notice.
#include "windows/console_model.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "windows/notice.hpp"

namespace kap::win {
namespace {

ConsoleCell cellAt(const ConsoleFrame& f, int row, int col) {
  return f[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
}

TEST(ConsoleFrameTest, CellsCarryTheUnicodeGlyphAndTheColoursButNeverBit7) {
  Grid g{};
  g[0][0] = Cell{219, 0x0C};    // █ light red
  g[0][1] = Cell{234, 0x0A};    // Ω light green
  g[0][2] = Cell{'a', 0x8E};    // blinking yellow
  g[0][3] = Cell{0, 0x1F};      // code 0 is a blank cell; white on blue
  g[24][79] = Cell{196, 0x9C};  // ─ blinking light red on blue, last cell
  ConsoleFrame f{};
  frameCells(g, true, f);
  EXPECT_EQ(cellAt(f, 1, 1), (ConsoleCell{u'\u2588', 0x0C}));
  EXPECT_EQ(cellAt(f, 1, 2), (ConsoleCell{u'\u03A9', 0x0A}));
  EXPECT_EQ(cellAt(f, 1, 3), (ConsoleCell{u'a', 0x0E}));  // bit 7 is the bright background there
  EXPECT_EQ(cellAt(f, 1, 4), (ConsoleCell{u' ', 0x1F}));
  EXPECT_EQ(cellAt(f, 25, 80), (ConsoleCell{u'\u2500', 0x1C}));
  EXPECT_EQ(cellAt(f, 2, 1), (ConsoleCell{u' ', 0x07}));

  // The off phase: blinking glyphs become blanks in their colours, the rest stays.
  frameCells(g, false, f);
  EXPECT_EQ(cellAt(f, 1, 1), (ConsoleCell{u'\u2588', 0x0C}));
  EXPECT_EQ(cellAt(f, 1, 3), (ConsoleCell{u' ', 0x0E}));
  EXPECT_EQ(cellAt(f, 25, 80), (ConsoleCell{u' ', 0x1C}));
}

TEST(ConsoleFrameTest, OnlyABlinkingGlyphNeedsTheBlinkTimer) {
  Grid g{};
  EXPECT_FALSE(hasBlinkingGlyph(g));
  g[3][3] = Cell{32, 0x8E};  // a blinking blank looks the same in both phases
  g[4][4] = Cell{255, 0x8E};
  g[5][5] = Cell{'x', 0x0E};
  EXPECT_FALSE(hasBlinkingGlyph(g));
  g[23][79] = Cell{'x', 0x8C};
  EXPECT_TRUE(hasBlinkingGlyph(g));
}

TEST(ConsoleColourTableTest, ThePcPaletteAsColorref) {
  const auto t = consoleColourTable();
  EXPECT_EQ(t[0], 0x000000u);
  EXPECT_EQ(t[1], 0xAA0000u);  // blue: COLORREF is 0x00BBGGRR
  EXPECT_EQ(t[4], 0x0000AAu);  // red
  EXPECT_EQ(t[6], 0x0055AAu);  // brown, not dark yellow
  EXPECT_EQ(t[7], 0xAAAAAAu);
  EXPECT_EQ(t[12], 0x5555FFu);  // light red
  EXPECT_EQ(t[14], 0x55FFFFu);  // yellow
  EXPECT_EQ(t[15], 0xFFFFFFu);
}

TEST(BlinkTimingTest, OnFirstThenOffEveryPhase) {
  using std::chrono::milliseconds;
  EXPECT_TRUE(blinkVisibleAt(milliseconds(0)));
  EXPECT_TRUE(blinkVisibleAt(milliseconds(228)));
  EXPECT_FALSE(blinkVisibleAt(milliseconds(229)));
  EXPECT_FALSE(blinkVisibleAt(milliseconds(457)));
  EXPECT_TRUE(blinkVisibleAt(milliseconds(458)));
  EXPECT_EQ(untilBlinkChange(milliseconds(0)), milliseconds(229));
  EXPECT_EQ(untilBlinkChange(milliseconds(100)), milliseconds(129));
  EXPECT_EQ(untilBlinkChange(milliseconds(229)), milliseconds(229));
}

// --- Drawing and waiting ---------------------------------------------------------

TEST(DrawStepTest, WritesOnlyWhatChangedAndTheNoticeOncePerSize) {
  const WindowArea fit{0, 0, 80, 25};
  Grid g{};
  Cursor at{3, 5, false};
  Shown shown;
  // Nothing shown yet: the frame, and blanks around it.
  EXPECT_EQ(nextDrawStep(shown, fit, g, at, true, false), DrawStep::FrameAndBlanks);
  shown = Shown{Shown::What::Frame, fit, g, at, true};
  // The same frame again: nothing is written, however often.
  EXPECT_EQ(nextDrawStep(shown, fit, g, at, true, false), DrawStep::Nothing);
  // A cell, the cursor (its place or visibility), the blink phase: the frame.
  Grid changed = g;
  changed[24][79].glyph = 'x';
  EXPECT_EQ(nextDrawStep(shown, fit, changed, at, true, false), DrawStep::Frame);
  EXPECT_EQ(nextDrawStep(shown, fit, g, Cursor{3, 6, false}, true, false), DrawStep::Frame);
  EXPECT_EQ(nextDrawStep(shown, fit, g, Cursor{3, 5, true}, true, false), DrawStep::Frame);
  EXPECT_EQ(nextDrawStep(shown, fit, g, at, false, false), DrawStep::Frame);
  // A larger window, or one scrolled elsewhere in the buffer: a new window.
  EXPECT_EQ(nextDrawStep(shown, WindowArea{0, 0, 120, 30}, g, at, true, false), DrawStep::FrameAndBlanks);
  EXPECT_EQ(nextDrawStep(shown, WindowArea{0, 40, 80, 25}, g, at, true, false), DrawStep::FrameAndBlanks);
  // 80 x 24 shows rows 1 to 24, which hold every screen: no notice.
  EXPECT_EQ(nextDrawStep(shown, WindowArea{0, 0, 80, 24}, g, at, true, false), DrawStep::FrameAndBlanks);

  // Too small by a column or by a row: the notice, once for each size.
  for (const WindowArea small : {WindowArea{0, 0, 79, 25}, WindowArea{0, 0, 80, 23}}) {
    EXPECT_EQ(nextDrawStep(shown, small, g, at, true, false), DrawStep::Notice);
    Shown notice;
    notice.what = Shown::What::Notice;
    notice.window = small;
    EXPECT_EQ(nextDrawStep(notice, small, changed, at, true, false), DrawStep::Nothing);
    EXPECT_EQ(nextDrawStep(notice, WindowArea{0, 0, 60, 20}, g, at, true, false), DrawStep::Notice);
    // Large enough again: the whole frame, on a window cleared around it.
    EXPECT_EQ(nextDrawStep(notice, fit, g, at, true, false), DrawStep::FrameAndBlanks);
    // The last frame of the run goes into the buffer even so.
    EXPECT_EQ(nextDrawStep(notice, small, g, at, true, true), DrawStep::FrameAndBlanks);
  }
}

TEST(KeyWaitTest, WakesUpOnlyForTheBlinkOrToWatchAWindowTooSmall) {
  using std::chrono::milliseconds;
  EXPECT_EQ(keyWaitTimeout(true, false, milliseconds(5000)), std::nullopt);
  EXPECT_EQ(keyWaitTimeout(true, true, milliseconds(0)), milliseconds(229));
  EXPECT_EQ(keyWaitTimeout(true, true, milliseconds(300)), milliseconds(158));
  EXPECT_EQ(keyWaitTimeout(true, true, std::chrono::microseconds(228'500)), milliseconds(1));  // never 0 early
  EXPECT_EQ(keyWaitTimeout(false, false, milliseconds(0)), kSizePoll);
  EXPECT_EQ(keyWaitTimeout(false, true, milliseconds(0)), kSizePoll);
}

// --- Keys ---------------------------------------------------------------------

constexpr std::uint32_t kShift = keystate::kShift, kCtrl = keystate::kLeftCtrl, kAlt = keystate::kLeftAlt,
                        kAltGr = keystate::kRightAlt | keystate::kLeftCtrl;

KeyEvent down(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t c, std::uint32_t control = 0) {
  return KeyEvent{true, 1, virtualKey, scanCode, c, control};
}

KeyInput key(std::uint8_t code, std::uint8_t scanCode, int count = 1) {
  return KeyInput{KeyInput::Kind::Key, Key{code, scanCode}, count};
}
const KeyInput kNothing{};
const KeyInput kBreak{KeyInput::Kind::Break, {}, 1};

struct KeyCase {
  const char* what;
  KeyEvent event;
  KeyInput expected;
};

TEST(KeyEventTest, EveryKindOfKeyAsThePcGivesIt) {
  const KeyCase cases[] = {
      {"a", down('A', 0x1E, u'a'), key('a', 0x1E)},
      {"Shift+A", down('A', 0x1E, u'A', kShift), key('A', 0x1E)},
      {"digit", down('5', 0x06, u'5'), key('5', 0x06)},
      {"Enter", down(vk::kReturn, 0x1C, u'\r'), key(13, 28)},
      {"keypad Enter", down(vk::kReturn, 0x1C, u'\r', keystate::kEnhanced), key(13, 28)},
      {"Ctrl+Enter", down(vk::kReturn, 0x1C, u'\n', kCtrl), key(10, 28)},
      {"Esc", down(vk::kEscape, 0x01, 27), key(27, 1)},
      {"Backspace", down(vk::kBack, 0x0E, 8), key(8, 14)},
      {"Ctrl+Backspace", down(vk::kBack, 0x0E, 127, kCtrl), key(127, 14)},
      {"Tab", down(vk::kTab, 0x0F, 9), key(9, 15)},
      {"Shift+Tab", down(vk::kTab, 0x0F, 9, kShift), key(0, 15)},
      {"Ctrl+C is the key 3", down('C', 0x2E, 3, kCtrl), key(3, 46)},
      {"Ctrl+@", down('2', 0x03, 0, kCtrl), key(0, 3)},
      {"F1", down(vk::kF1, 0x3B, 0), key(0, 59)},
      {"F10", down(vk::kF1 + 9, 0x44, 0), key(0, 68)},
      {"F11", down(vk::kF12 - 1, 0x57, 0), key(0, 133)},
      {"F12", down(vk::kF12, 0x58, 0), key(0, 134)},
      {"Shift+F1", down(vk::kF1, 0x3B, 0, kShift), key(0, 84)},
      {"Ctrl+F10", down(vk::kF1 + 9, 0x44, 0, kCtrl), key(0, 103)},
      {"Alt+F4", down(vk::kF1 + 3, 0x3E, 0, kAlt), key(0, 107)},
      {"Ctrl+F12", down(vk::kF12, 0x58, 0, kCtrl), key(0, 138)},
      {"Up", down(vk::kUp, 0x48, 0, keystate::kEnhanced), key(0, 72)},
      {"keypad Up, Num Lock off", down(vk::kUp, 0x48, 0), key(0, 72)},
      {"Left", down(vk::kLeft, 0x4B, 0, keystate::kEnhanced), key(0, 75)},
      {"Ctrl+Left", down(vk::kLeft, 0x4B, 0, kCtrl | keystate::kEnhanced), key(0, 115)},
      {"Home", down(vk::kHome, 0x47, 0), key(0, 71)},
      {"End", down(vk::kEnd, 0x4F, 0), key(0, 79)},
      {"PgUp", down(vk::kPrior, 0x49, 0), key(0, 73)},
      {"Ctrl+PgUp", down(vk::kPrior, 0x49, 0, kCtrl), key(0, 132)},
      {"PgDn", down(vk::kNext, 0x51, 0), key(0, 81)},
      {"Ins", down(vk::kInsert, 0x52, 0), key(0, 82)},
      {"Del", down(vk::kDelete, 0x53, 0), key(0, 83)},
      {"Alt+A", down('A', 0x1E, u'a', kAlt), key(0, 30)},
      {"Alt+1", down('1', 0x02, u'1', kAlt), key(0, 120)},
      {"Alt+=", down(0xBB, 0x0D, u'=', kAlt), key(0, 131)},
      {"Alt+Enter", down(vk::kReturn, 0x1C, u'\r', kAlt), key(0, 28)},
      {"AltGr+Q makes @ on a German keyboard", down('Q', 0x10, u'@', kAltGr), key('@', 0x10)},
      {"e-umlaut", down(0, 0, u'\u00EB'), key(137, 0)},
      {"omega", down(0, 0, u'\u03A9'), key(234, 0)},
      {"micro sign", down(0, 0, u'\u00B5'), key(230, 0)},
      {"euro sign: no CP437 glyph", down(0, 0, u'\u20AC'), kNothing},
      {"half of a surrogate pair", down(0, 0, u'\xD83D'), kNothing},
      {"a picture glyph typed is no control code", down(0, 0, u'\u266A'), kNothing},
      {"Shift alone", down(0x10, 0x2A, 0, kShift), kNothing},
      {"key release", KeyEvent{false, 1, 'A', 0x1E, u'a', 0}, kNothing},
      {"Alt+numpad: the character comes with the release of Alt", KeyEvent{false, 1, vk::kMenu, 0x38, u'\u00E9', 0},
       key(130, 0)},
      {"Alt+End, the grey key", down(vk::kEnd, 0x4F, 0, kAlt | keystate::kEnhanced), key(0, 159)},
      {"Alt+keypad 1 is a digit of a character's number", down(vk::kEnd, 0x4F, 0, kAlt), kNothing},
      {"Alt+keypad 1 with Num Lock on", down(0x61, 0x4F, 0, kAlt), kNothing},
      {"auto-repeat", KeyEvent{true, 3, 'X', 0x2D, u'x', 0}, key('x', 0x2D, 3)},
      {"Ctrl+Break", down(vk::kCancel, 0x46, 0, kCtrl), kBreak},
      {"right Ctrl+Break", down(vk::kCancel, 0x46, 0, keystate::kRightCtrl | keystate::kEnhanced), kBreak},
      {"Ctrl+Shift+Break is no break", down(vk::kCancel, 0x46, 0, kCtrl | kShift), kNothing},
      {"Ctrl+Alt+Break is no break", down(vk::kCancel, 0x46, 0, kCtrl | kAlt), kNothing},
      {"Ctrl+Break released", KeyEvent{false, 1, vk::kCancel, 0x46, 0, kCtrl}, kNothing},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyInputOf(c.event), c.expected) << c.what;
  }
}

// --- Type-ahead -----------------------------------------------------------------
// The order of keys and the break is the type-ahead's own (tests/host); here
// only how key events go into it, and how many records are taken at a time.

std::string drain(host::TypeAhead& q) {
  std::string s;
  while (auto k = q.take()) s += static_cast<char>(k->code);
  return s;
}

TEST(TypeAheadTest, KeyEventsGoInAsOftenAsPressedAndTheBreakInItsPlace) {
  host::TypeAhead q;
  q.startBatch();
  queueInput(key('1', 2), q);
  queueInput(kNothing, q);
  queueInput(key('2', 3, 2), q);
  queueInput(kBreak, q);
  EXPECT_FALSE(q.takeBreak()) << "behind the keys of its batch";
  EXPECT_EQ(drain(q), "122");
  EXPECT_TRUE(q.takeBreak());
  queueInput(key('z', 44, 10000), q);
  EXPECT_EQ(q.size(), host::TypeAhead::kLimit) << "an auto-repeat bounded by the limit";
}

TEST(TypeAheadTest, RecordsAreTakenOnlyAsFarAsTheTypeAheadHasRoom) {
  host::TypeAhead q;
  const KeyInput records[] = {key('1', 2), kNothing, key('2', 3, 3), kBreak, key('3', 4)};
  EXPECT_EQ(recordsThatFit(records, q), 5u) << "an empty type-ahead takes them all";
  q.add(Key{'x', 45}, static_cast<int>(host::TypeAhead::kLimit) - 4);  // room for 4 keys
  EXPECT_EQ(recordsThatFit(records, q), 4u) << "the break takes no room";
  q.add(Key{'x', 45});
  EXPECT_EQ(recordsThatFit(records, q), 2u) << "the repeated key does not fit whole: it waits";
  q.add(Key{'x', 45}, 3);
  EXPECT_EQ(recordsThatFit(records, q), 0u) << "full: everything waits in the console's buffer";
  q.hold(true);
  EXPECT_EQ(recordsThatFit(records, q), 5u) << "held: every record is read, so that the break is seen";
  q.hold(false);
  q.take();
  EXPECT_EQ(recordsThatFit(std::span<const KeyInput>(records + 1, 4), q), 1u) << "records of no key fit anywhere";
  // More repeats than the type-ahead can ever hold: taken once it is empty,
  // never left to block the input.
  const KeyInput huge[] = {key('z', 44, 10000), key('1', 2)};
  EXPECT_EQ(recordsThatFit(huge, q), 0u);
  q.clear();
  EXPECT_EQ(recordsThatFit(huge, q), 1u);
}

// --- The notice -----------------------------------------------------------------

TEST(NoticeTest, WrappedToTheWindowWithEightyTimesTwentyFiveKeptTogether) {
  const std::u16string whole = u"Maak het venster minstens 80 \u00D7 24 tekens groot.";
  EXPECT_EQ(noticeLines(79, 25), std::vector<std::u16string>{whole});
  EXPECT_EQ(noticeLines(20, 25),
            (std::vector<std::u16string>{u"Maak het venster", u"minstens 80 \u00D7 24", u"tekens groot."}));
  // Too small for the words themselves: cut, one line per row.
  EXPECT_EQ(noticeLines(4, 2), (std::vector<std::u16string>{u"Maak", u"het"}));
  EXPECT_EQ(noticeLines(0, 0), std::vector<std::u16string>{u"M"});
}

}  // namespace
}  // namespace kap::win
