#include "bench/walk.hpp"

#include <stdexcept>

#include "console/console.hpp"
#include "shell/shell.hpp"

namespace kap::bench {

WalkKeyboard::WalkKeyboard(const std::vector<test::WalkStep>& walk) {
  // A frame is labelled with the step that led to it, and with the screen
  // the walk names when its last key leads there.
  for (const test::WalkStep& step : walk) {
    for (std::size_t i = 0; i < step.keys.size(); ++i) {
      const bool toScreen = i + 1 == step.keys.size() && !step.screen.empty();
      keys_.push_back(Press{step.keys[i], toScreen ? &step.screen : &step.label});
    }
  }
}

std::optional<Key> WalkKeyboard::nextKey(Wait wait) {
  if (wait == Wait::None) return std::nullopt;  // nothing typed ahead
  if (keys_.empty()) {
    ended_ = true;
    return std::nullopt;
  }
  const Press p = keys_.front();
  keys_.pop_front();
  label_ = *p.what;
  return p.key;
}

std::vector<Frame> walkFrames() {
  const std::vector<test::WalkStep> walk = test::readWalk();
  WalkKeyboard keys(walk);
  RecordingDisplay display(keys);
  const bool ended = runToEnd(display, keys);
  if (!ended || !keys.usedUp() || keys.inputEnded()) {
    throw std::runtime_error("the walk did not end at the stop screen with its script used up");
  }
  return std::move(display.frames);
}

}  // namespace kap::bench
