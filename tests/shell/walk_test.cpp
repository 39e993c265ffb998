// The walk through every screen (tests/fixtures/walk.txt), in-process: each
// screen the walk names, as the program waits for the next key, against its
// fixture, glyphs, colours and cursor; the run ends at the stop screen with
// every key taken. The walk is made twice: every key pressed once the
// program waits for it, and the way a fast typist goes, the first key of
// each step at the wait and the rest of its keys typed ahead.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "tests/support/program_driver.hpp"
#include "tests/support/walk.hpp"

namespace kap::test {
namespace {

// Compares the console's screen with the fixture of each step at the first
// wait once the step's keys are all taken.
class CheckingKeyboard final : public Keyboard {
 public:
  CheckingKeyboard(ScriptedKeyboard& keys, std::vector<std::pair<int, std::string>> marks)
      : keys_(keys), marks_(std::move(marks)) {}

  std::optional<Key> nextKey(Wait wait) override {
    if (wait != Wait::None && next_ < marks_.size() && keys_.taken() == marks_[next_].first) {
      const Console& con = Console::current();
      Outcome now;
      now.grid = con.grid();
      now.cursor = con.cursor();
      expectScreen(now, marks_[next_].second + ".txt");
      seen.push_back(marks_[next_].second);
      ++next_;
    }
    return keys_.nextKey(wait);
  }
  bool inputEnded() const override { return keys_.inputEnded(); }
  bool breakRequested() const override { return keys_.breakRequested(); }
  void clearBreak() override { keys_.clearBreak(); }
  void discardTypeAhead() override { keys_.discardTypeAhead(); }

  std::vector<std::string> seen;

 private:
  ScriptedKeyboard& keys_;
  std::vector<std::pair<int, std::string>> marks_;
  std::size_t next_ = 0;
};

TEST(Walk, EachNamedScreenMatchesItsFixture) {
  const std::vector<WalkStep> steps = readWalk();
  ASSERT_FALSE(steps.empty());
  ASSERT_EQ(steps.back().screen, "shell_stop") << "the walk ends at the stop screen";
  for (const bool fastTypist : {false, true}) {
    SCOPED_TRACE(fastTypist ? "the rest of each step typed ahead" : "every key at the wait");
    ScriptedKeyboard keys;
    std::vector<std::pair<int, std::string>> marks = {{0, readWalkStart()}};
    std::vector<std::string> named = {marks.front().second};
    int count = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const WalkStep& step = steps[i];
      for (std::size_t k = 0; k < step.keys.size(); ++k) {
        if (k == 0 || !fastTypist) keys.pressAtWait(step.keys[k]);
        else keys.press(step.keys[k]);
      }
      count += static_cast<int>(step.keys.size());
      if (!step.screen.empty()) {
        named.push_back(step.screen);
        if (i + 1 < steps.size()) marks.emplace_back(count, step.screen);
      }
    }
    CheckingKeyboard checking(keys, marks);
    const Outcome out = runWhole(checking);
    EXPECT_TRUE(out.runEnded);
    EXPECT_EQ(keys.remaining(), 0u);
    checking.seen.push_back(steps.back().screen);
    expectScreen(out, steps.back().screen + ".txt");
    EXPECT_EQ(checking.seen, named) << "screens the run did not wait at";
  }
}

}  // namespace
}  // namespace kap::test
