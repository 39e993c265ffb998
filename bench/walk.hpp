// The walk through every screen of the program (tests/fixtures/walk.txt),
// driven in-process. Each frame the console hands to its display is kept,
// so that the transitions can be replayed through the renderer.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "tests/support/walk.hpp"

namespace kap::bench {

struct Frame {
  Grid grid;
  Cursor cursor;
  std::string label;  // the step of the walk whose key led to this frame
};

// Gives the next key of the walk only at a blocking wait, the way a user
// presses keys after seeing each screen; once the walk is used up the
// input ends.
class WalkKeyboard final : public Keyboard {
 public:
  explicit WalkKeyboard(const std::vector<test::WalkStep>& walk);
  std::optional<Key> nextKey(Wait wait) override;
  bool inputEnded() const override { return ended_; }
  bool breakRequested() const override { return false; }
  void clearBreak() override {}
  void discardTypeAhead() override {}
  const std::string& label() const { return label_; }
  bool usedUp() const { return keys_.empty(); }

 private:
  struct Press {
    Key key;
    const std::string* what;
  };
  std::deque<Press> keys_;
  std::string label_ = "start";
  bool ended_ = false;
};

class RecordingDisplay final : public Display {
 public:
  explicit RecordingDisplay(const WalkKeyboard& keys) : keys_(keys) {}
  void present(const Grid& grid, const Cursor& cursor) override {
    frames.push_back(Frame{grid, cursor, keys_.label()});
  }
  void beep() override {}
  std::vector<Frame> frames;

 private:
  const WalkKeyboard& keys_;
};

// Runs the whole program over the walk. Throws std::runtime_error when the
// walk cannot be read, or the run does not end at the stop screen with the
// walk used up.
std::vector<Frame> walkFrames();

}  // namespace kap::bench
