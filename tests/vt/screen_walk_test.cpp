// Every frame of a walk through all the program's screens, rendered and
// replayed on the terminal model, shows exactly the console's grid and
// cursor; a frame that changes nothing writes nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/console.hpp"
#include "shell/shell.hpp"
#include "tests/support/scripted_keyboard.hpp"
#include "tests/support/vt_screen.hpp"
#include "tests/support/walk.hpp"
#include "vt/renderer.hpp"

namespace kap::vt {
namespace {

using test::ScriptedKeyboard;
using test::VtScreen;

// Renders each frame and replays it; remembers the first fault.
class ReplayingDisplay final : public Display {
 public:
  ReplayingDisplay(ColourMode mode, int cols, int rows) : mode_(mode), renderer_(mode, cols, rows), vt_(cols, rows) {
    vt_.feed("\x1b[?7l");       // as the terminal layer sets it
    vt_.feed("\x1b[5;33;41m");  // and colours the shell left behind
    for (int row = 1; row <= rows; ++row) vt_.feed("\x1b[" + std::to_string(row) + "Hwhat the shell showed");
  }

  void present(const Grid& grid, const Cursor& cursor) override {
    const std::string bytes = renderer_.render(grid, cursor);
    const std::string where = "frame " + std::to_string(frames_) + ": ";
    if (frames_ > 0 && grid == last_ && cursor == lastCursor_ && !bytes.empty()) {
      fault(where + "an unchanged frame wrote " + std::to_string(bytes.size()) + " bytes");
    }
    vt_.feed(bytes);
    if (!vt_.errors.empty()) fault(where + vt_.errors.front());
    if (const std::string diff = test::compareWithGrid(vt_, grid, mode_); !diff.empty()) fault(where + diff);
    if (vt_.cursorVisible != cursor.visible) fault(where + "cursor visibility");
    if (vt_.row != cursor.row || vt_.col != cursor.col) {  // shown or hidden
      fault(where + "cursor at " + std::to_string(vt_.row) + "," + std::to_string(vt_.col) + " instead of " +
            std::to_string(cursor.row) + "," + std::to_string(cursor.col));
    }
    last_ = grid;
    lastCursor_ = cursor;
    ++frames_;
  }
  void beep() override { renderer_.bell(); }

  std::string firstFault;

 private:
  void fault(const std::string& what) {
    if (firstFault.empty()) firstFault = what;
  }
  ColourMode mode_;
  Renderer renderer_;
  VtScreen vt_;
  Grid last_{};
  Cursor lastCursor_{};
  int frames_ = 0;
};

// The walk through every screen, each key pressed once the program waits for it.
void walkEveryScreen(ScriptedKeyboard& k) {
  for (const test::WalkStep& step : test::readWalk()) {
    for (const Key key : step.keys) k.pressAtWait(key);
  }
}

struct TerminalKind {
  ColourMode mode;
  int cols, rows;
};
void PrintTo(const TerminalKind& t, std::ostream* os) {
  *os << "colour mode " << static_cast<int>(t.mode) << ", " << t.cols << " x " << t.rows;
}

class ScreenWalk : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(ScreenWalk, EveryFrameShowsTheGrid) {
  const TerminalKind s = GetParam();
  ScriptedKeyboard keys;
  walkEveryScreen(keys);
  ReplayingDisplay display(s.mode, s.cols, s.rows);
  EXPECT_TRUE(runToEnd(display, keys)) << "the walk ends at the stop screen";
  EXPECT_EQ(keys.remaining(), 0u);
  EXPECT_EQ(display.firstFault, "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenWalk,
                         ::testing::Values(TerminalKind{ColourMode::Ansi16, 80, 25},
                                           TerminalKind{ColourMode::TrueColor, 80, 25},
                                           TerminalKind{ColourMode::None, 80, 25},
                                           TerminalKind{ColourMode::Ansi16, 100, 30}));

}  // namespace
}  // namespace kap::vt
