#include "windows/console.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "windows/console_model.hpp"
#include "windows/notice.hpp"

namespace kap::win {

// The numbers console_model.hpp uses, as the system's header has them.
static_assert(vk::kCancel == VK_CANCEL && vk::kBack == VK_BACK && vk::kTab == VK_TAB && vk::kReturn == VK_RETURN &&
              vk::kMenu == VK_MENU && vk::kEscape == VK_ESCAPE && vk::kPrior == VK_PRIOR && vk::kNext == VK_NEXT &&
              vk::kEnd == VK_END && vk::kHome == VK_HOME && vk::kLeft == VK_LEFT && vk::kUp == VK_UP &&
              vk::kRight == VK_RIGHT && vk::kDown == VK_DOWN && vk::kInsert == VK_INSERT && vk::kDelete == VK_DELETE &&
              vk::kF1 == VK_F1 && vk::kF12 == VK_F12);
static_assert(keystate::kRightAlt == RIGHT_ALT_PRESSED && keystate::kLeftAlt == LEFT_ALT_PRESSED &&
              keystate::kRightCtrl == RIGHT_CTRL_PRESSED && keystate::kLeftCtrl == LEFT_CTRL_PRESSED &&
              keystate::kShift == SHIFT_PRESSED && keystate::kEnhanced == ENHANCED_KEY);
static_assert(attribute::kForegroundMask ==
                  (FOREGROUND_BLUE | FOREGROUND_GREEN | FOREGROUND_RED | FOREGROUND_INTENSITY) &&
              attribute::kBackgroundMask == (BACKGROUND_BLUE | BACKGROUND_GREEN | BACKGROUND_RED) &&
              attribute::kBackgroundIntensity == BACKGROUND_INTENSITY);
static_assert(sizeof(ConsoleCell) == sizeof(CHAR_INFO) &&
              offsetof(CHAR_INFO, Attributes) == offsetof(ConsoleCell, attributes));

namespace {

using Clock = std::chrono::steady_clock;

// What the control handler records; the key wait acts on it. The handler
// runs on a thread of its own that the system starts.
std::atomic<bool> g_break{false};
std::atomic<bool> g_end{false};  // the window is closed, the user logs off, the system shuts down
std::atomic<int> g_ctrlC{0};     // Ctrl+C key presses that came as a control event
HANDLE g_wake = nullptr;         // set by the handler: the key wait looks again
HANDLE g_restored = nullptr;     // set once the console is handed back

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      g_break = true;
      SetEvent(g_wake);
      return TRUE;
    case CTRL_C_EVENT:
      // With processed input off the console delivers Ctrl+C as a key;
      // this event comes only where it does not (wine, or a program that
      // sends it to the console): it is the same key.
      ++g_ctrlC;
      SetEvent(g_wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: give the program the time to
      // end its run and hand the console back first.
      g_end = true;
      SetEvent(g_wake);
      WaitForSingleObject(g_restored, 4000);
      return TRUE;
    default: return FALSE;
  }
}

// The input mode and cursor to put back on the emergency path (a failure
// that ends the process through std::terminate).
struct Saved {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD inMode = 0;
  bool inModeSet = false;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  bool cursorSet = false;
};
Saved g_saved;
std::atomic<bool> g_active{false};
std::terminate_handler g_previousTerminate = nullptr;

void restoreModes() {
  if (g_saved.inModeSet) SetConsoleMode(g_saved.in, g_saved.inMode);
  if (g_saved.cursorSet) {
    CONSOLE_CURSOR_INFO shown = g_saved.cursor;
    shown.bVisible = TRUE;
    SetConsoleCursorInfo(g_saved.out, &shown);
  }
}

[[noreturn]] void onTerminate() {
  if (g_active.exchange(false)) restoreModes();
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

// A crash: the modes put back, then the system's own handling goes on.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
  if (g_active.exchange(false)) restoreModes();
  return g_previousFilter != nullptr ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// The console's own handle when the standard one is redirected.
HANDLE consoleHandle(DWORD standard, const wchar_t* name, bool& opened) {
  HANDLE h = GetStdHandle(standard);
  DWORD mode = 0;
  if (h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) return h;
  h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                  nullptr);
  opened = h != INVALID_HANDLE_VALUE;
  return h;
}

// Raw input: key events as they are typed, window size changes; no
// Ctrl+C processing, no line editing or echo, no mouse, no quick-edit (it
// needs ENABLE_EXTENDED_FLAGS to be turned off), no VT input sequences.
DWORD rawInputMode(DWORD found) { return ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (found & ENABLE_INSERT_MODE); }

COORD cellOf(const WindowArea& w, int row, int col) {
  return COORD{static_cast<SHORT>(w.left + col - 1), static_cast<SHORT>(w.top + row - 1)};
}

}  // namespace

struct Console::Impl {
  class ConsoleDisplay final : public Display {
   public:
    explicit ConsoleDisplay(Impl& impl) : impl_(impl) {}
    void present(const Grid& grid, const Cursor& cursor) override { impl_.present(grid, cursor); }
    void beep() override { MessageBeep(MB_OK); }

   private:
    Impl& impl_;
  };

  class ConsoleKeyboard final : public Keyboard {
   public:
    explicit ConsoleKeyboard(Impl& impl) : impl_(impl) {}
    std::optional<Key> nextKey(Wait wait) override { return impl_.nextKey(wait); }
    // Behind the notice the keys wait, but a break ends the run there.
    bool inputEnded() const override { return impl_.ended || (!impl_.fits && g_break.load()); }
    bool breakRequested() const override { return g_break.load(); }
    // A Ctrl+Break key typed behind keys still queued is seen here, at the
    // next break point, and not only once the keys before it are taken.
    bool pollBreak() override {
      impl_.pump();
      return g_break.load();
    }
    void clearBreak() override { g_break = false; }
    void discardTypeAhead() override { impl_.discardTypeAhead(); }

   private:
    Impl& impl_;
  };

  Impl() : display(*this), keyboard(*this) {
    in = consoleHandle(STD_INPUT_HANDLE, L"CONIN$", ownIn);
    out = consoleHandle(STD_OUTPUT_HANDLE, L"CONOUT$", ownOut);
    g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_restored = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_break = false;
    g_end = false;
    g_ctrlC = 0;
    g_saved = Saved{in, out};
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode)) {
      g_saved.inMode = mode;
      g_saved.inModeSet = SetConsoleMode(in, rawInputMode(mode)) != 0;
    } else {
      ended = true;  // no console to read keys from: the run ends at its first key wait
    }
    if (GetConsoleCursorInfo(out, &g_saved.cursor)) {
      g_saved.cursorSet = true;
      CONSOLE_CURSOR_INFO hidden = g_saved.cursor;
      hidden.bVisible = FALSE;
      SetConsoleCursorInfo(out, &hidden);
      cursorShown = false;
    }
    setPalette();
    SetConsoleCtrlHandler(onControl, TRUE);
    g_active = true;
    g_previousTerminate = std::set_terminate(onTerminate);
    g_previousFilter = SetUnhandledExceptionFilter(onCrash);
    epoch = Clock::now();
  }

  ~Impl() {
    leave();
    SetConsoleCtrlHandler(onControl, FALSE);
    std::set_terminate(g_previousTerminate);
    SetUnhandledExceptionFilter(g_previousFilter);
    if (ownIn) CloseHandle(in);
    if (ownOut) CloseHandle(out);
    CloseHandle(g_wake);
    g_wake = nullptr;
    // g_restored stays: a control handler may still be waiting for it.
  }

  // The PC's 16 colours. SetConsoleScreenBufferInfoEx takes the window
  // rectangle as exclusive where GetConsoleScreenBufferInfoEx gives it
  // inclusive: passed back unchanged, the window shrinks by a column and a
  // row. So Right and Bottom go one up, and the size is checked afterwards.
  void setPalette() {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(out, &info)) return;
    const SMALL_RECT window = info.srWindow;
    const auto table = consoleColourTable();
    for (std::size_t i = 0; i < table.size(); ++i) info.ColorTable[i] = table[i];
    info.srWindow.Right = static_cast<SHORT>(info.srWindow.Right + 1);
    info.srWindow.Bottom = static_cast<SHORT>(info.srWindow.Bottom + 1);
    if (!SetConsoleScreenBufferInfoEx(out, &info)) return;
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (GetConsoleScreenBufferInfo(out, &now) && std::memcmp(&now.srWindow, &window, sizeof window) != 0) {
      SetConsoleWindowInfo(out, TRUE, &window);
    }
  }

  std::optional<WindowArea> window() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info)) return std::nullopt;
    return WindowArea{info.srWindow.Left, info.srWindow.Top, info.srWindow.Right - info.srWindow.Left + 1,
                      info.srWindow.Bottom - info.srWindow.Top + 1};
  }

  // --- Output ---------------------------------------------------------------

  void present(const Grid& grid, const Cursor& cursor) {
    lastGrid = grid;
    lastCursor = cursor;
    presented = true;
    blinking = hasBlinkingGlyph(grid);
    draw(false);
  }

  // Makes the console show the last frame (or the notice), writing only
  // when something changed.
  void draw(bool finalFrame) {
    if (!presented || finished) return;
    const auto w = window();
    if (!w) return;
    fits = fitsGrid(*w);
    // Behind the notice keys would act on a screen nobody sees: held.
    queue.hold(!fits);
    takeDueBreak();
    const bool visible = finalFrame || !blinking || blinkVisibleAt(Clock::now() - epoch);
    switch (nextDrawStep(shown, *w, lastGrid, lastCursor, visible, finalFrame)) {
      case DrawStep::Nothing: return;
      case DrawStep::Notice: return showNotice(*w);
      case DrawStep::FrameAndBlanks: blankOutside(*w); break;
      case DrawStep::Frame: break;
    }
    frameCells(lastGrid, visible, frame);
    static_assert(sizeof frame == sizeof cells);
    std::memcpy(cells.data(), frame.data(), sizeof cells);
    const int rows = finalFrame ? kRows : std::min(kRows, w->rows);  // row 25 only where the window has it
    SMALL_RECT region{static_cast<SHORT>(w->left), static_cast<SHORT>(w->top), static_cast<SHORT>(w->left + kCols - 1),
                      static_cast<SHORT>(w->top + rows - 1)};
    WriteConsoleOutputW(out, cells.data(), COORD{kCols, kRows}, COORD{0, 0}, &region);
    SetConsoleCursorPosition(out, cellOf(*w, lastCursor.row, lastCursor.col));
    showCursor(lastCursor.visible);
    shown = Shown{Shown::What::Frame, *w, lastGrid, lastCursor, visible};
  }

  void showCursor(bool visible) {
    if (!g_saved.cursorSet || cursorShown == visible) return;
    CONSOLE_CURSOR_INFO info = g_saved.cursor;
    info.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(out, &info);
    cursorShown = visible;
  }

  // Blanks (light grey on black) the parts of the window beside and below
  // the grid, so that nothing of what was there before shows next to it.
  void blankOutside(const WindowArea& w) {
    DWORD written = 0;
    auto blank = [&](SHORT x, SHORT y, int n) {
      if (n <= 0) return;
      FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(n), COORD{x, y}, &written);
      FillConsoleOutputAttribute(out, 0x07, static_cast<DWORD>(n), COORD{x, y}, &written);
    };
    for (int r = 0; r < w.rows; ++r) {
      const auto y = static_cast<SHORT>(w.top + r);
      if (r < kRows) {
        blank(static_cast<SHORT>(w.left + kCols), y, w.cols - kCols);
      } else {
        blank(static_cast<SHORT>(w.left), y, w.cols);
      }
    }
  }

  void showNotice(const WindowArea& w) {
    const std::vector<std::u16string> lines = noticeLines(w.cols, w.rows);
    DWORD written = 0;
    showCursor(false);
    for (int r = 0; r < w.rows; ++r) {
      const COORD at = cellOf(w, r + 1, 1);
      FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(w.cols), at, &written);
      FillConsoleOutputAttribute(out, 0x07, static_cast<DWORD>(w.cols), at, &written);
      if (static_cast<std::size_t>(r) < lines.size()) {
        const auto& line = lines[static_cast<std::size_t>(r)];
        WriteConsoleOutputCharacterW(out, reinterpret_cast<const wchar_t*>(line.data()),
                                     static_cast<DWORD>(line.size()), at, &written);
      }
    }
    SetConsoleCursorPosition(out, cellOf(w, 1, 1));
    shown = Shown{};
    shown.what = Shown::What::Notice;
    shown.window = w;
  }

  // --- Input ----------------------------------------------------------------

  // Reads the events the console's input holds right now, without waiting,
  // as far as the type-ahead takes them (host/type_ahead.hpp); the rest
  // waits in the console's input buffer until the program catches up.
  void pump() {
    if (ended) return;
    if (g_end) {
      ended = true;
      return;
    }
    // Everything found at one look arrived together, however many reads
    // it takes.
    queue.startBatch();
    for (int n = g_ctrlC.exchange(0); n > 0; --n) queue.add(Key{3, 46});
    INPUT_RECORD records[128];
    KeyInput inputs[std::size(records)];
    for (;;) {
      const std::size_t limit = std::min(std::size(records), queue.readLimit());
      if (limit == 0) break;
      DWORD n = 0;
      if (!PeekConsoleInputW(in, records, static_cast<DWORD>(limit), &n)) {
        ended = true;
        break;
      }
      if (n == 0) break;
      for (DWORD i = 0; i < n; ++i) {
        const INPUT_RECORD& r = records[i];
        inputs[i] = KeyInput{};
        if (r.EventType == KEY_EVENT) {
          const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
          inputs[i] = keyInputOf(KeyEvent{k.bKeyDown != 0, k.wRepeatCount, k.wVirtualKeyCode, k.wVirtualScanCode,
                                          static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState});
        }
        // Window size, focus and menu events: the size is looked at anew
        // after every wake-up.
      }
      const std::size_t take = recordsThatFit(std::span<const KeyInput>(inputs, n), queue);
      if (take == 0) break;
      // The records looked at are the oldest ones; only this program reads them.
      DWORD taken = 0;
      if (!ReadConsoleInputW(in, records, static_cast<DWORD>(take), &taken) || taken == 0) {
        ended = true;
        break;
      }
      for (DWORD i = 0; i < taken; ++i) queueInput(inputs[i], queue);
      if (taken < n) break;  // the rest does not fit now
    }
    takeDueBreak();
  }

  void takeDueBreak() {
    if (queue.takeBreak()) g_break = true;
  }

  std::optional<Key> takeKey() {
    auto key = queue.take();  // nothing while the keys are held
    takeDueBreak();
    return key;
  }

  std::optional<Key> nextKey(Wait wait) {
    for (;;) {
      pump();
      draw(false);
      if (auto key = takeKey()) return key;
      if (ended || (!fits && g_break)) return std::nullopt;
      if (wait == Wait::ForKeyOrBreak && g_break) return std::nullopt;
      if (wait == Wait::None) return std::nullopt;

      // Block until input or a control event comes; wake up only for the
      // next change of the blink, or to look at the size of a window that
      // is too small.
      const auto sleep = keyWaitTimeout(fits, blinking, Clock::now() - epoch);
      const DWORD timeout = sleep ? static_cast<DWORD>(sleep->count()) : INFINITE;
      // With the type-ahead full the console's input stays unread: then
      // only the control events and the timeout can end the wait.
      HANDLE handles[2] = {g_wake, in};
      const DWORD count = queue.readLimit() == 0 ? 1 : 2;
      WaitForMultipleObjects(count, handles, FALSE, timeout);
    }
  }

  void discardTypeAhead() {
    queue.clear();
    takeDueBreak();
    FlushConsoleInputBuffer(in);
  }

  // --- The end ----------------------------------------------------------------

  void leave() {
    if (!g_active.exchange(false)) return;
    blinking = false;
    draw(true);
    setPalette();
    if (const auto w = window(); w && presented)
      SetConsoleCursorPosition(out, cellOf(*w, lastCursor.row, lastCursor.col));
    finished = true;
    restoreModes();
    SetEvent(g_restored);
  }

  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  bool ownIn = false;
  bool ownOut = false;
  bool ended = false;     // no key can ever come again
  bool finished = false;  // handed back for good
  host::TypeAhead queue;
  Clock::time_point epoch;

  bool presented = false;
  Grid lastGrid{};
  Cursor lastCursor{};
  bool blinking = false;  // some glyph of the last frame blinks
  bool fits = true;       // the window is at least 80 x 24

  Shown shown;  // what the console shows
  std::optional<bool> cursorShown;

  ConsoleFrame frame{};
  std::array<CHAR_INFO, kCells> cells{};
  ConsoleDisplay display;
  ConsoleKeyboard keyboard;
};

Console::Console() : impl_(std::make_unique<Impl>()) {}

Console::~Console() = default;

Display& Console::display() { return impl_->display; }
Keyboard& Console::keyboard() { return impl_->keyboard; }

void Console::restore() { impl_->leave(); }

}  // namespace kap::win
