// A keyboard that plays a fixed script of key presses, for tests. A break
// can be scripted at any point of the script: it is recorded when the
// keyboard reaches it, as if pressed after the keys before it.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "console/keyboard.hpp"

namespace kap::test {

// Thrown at a blocking key wait once the script is used up, unless the
// keyboard was told to report the end of input there instead: the test then
// looks at the screen exactly as it stands while the program waits.
struct ScriptExhausted {};

class ScriptedKeyboard final : public Keyboard {
 public:
  // What a blocking wait does when no scripted key is left.
  enum class AtEnd { Stop, EndOfInput };
  explicit ScriptedKeyboard(AtEnd atEnd = AtEnd::Stop) : atEnd_(atEnd) {}

  // Ordinary keys, one per character of the text (bytes as codes).
  ScriptedKeyboard& type(std::string_view text) {
    for (char c : text) script_.push_back(Step{Key{static_cast<std::uint8_t>(c), 0}, false});
    return *this;
  }
  ScriptedKeyboard& press(Key key) {
    script_.push_back(Step{key, false});
    return *this;
  }
  ScriptedKeyboard& extended(std::uint8_t scan) { return press(Key{0, scan}); }
  // Keys pressed only once the program blocks waiting for one, the way a
  // user presses them after seeing the screen: a keyboard look before that
  // finds nothing, so a menu's discarding readKey does not take them.
  ScriptedKeyboard& typeAtWait(std::string_view text) {
    for (char c : text) pressAtWait(Key{static_cast<std::uint8_t>(c), 0});
    return *this;
  }
  ScriptedKeyboard& pressAtWait(Key key) {
    script_.push_back(Step{key, false, true});
    return *this;
  }
  ScriptedKeyboard& enter() { return press(Key{13, 28}); }
  // A break request, recorded once the keys before it have been taken.
  ScriptedKeyboard& breakKey() {
    script_.push_back(Step{Key{}, true});
    return *this;
  }
  // Records a break request at once, whatever is still queued.
  void requestBreakNow() { break_ = true; }

  std::optional<Key> nextKey(Wait wait) override {
    absorbBreaks();
    if (script_.empty()) {
      if (wait == Wait::None) return std::nullopt;
      if (wait == Wait::ForKeyOrBreak && break_) return std::nullopt;
      if (atEnd_ == AtEnd::Stop) throw ScriptExhausted{};
      ended_ = true;
      return std::nullopt;
    }
    if (wait == Wait::ForKeyOrBreak && break_) return std::nullopt;
    if (script_.front().atWait) {
      if (wait == Wait::None) return std::nullopt;  // not pressed yet
      script_.front().atWait = false;
    }
    const Key k = script_.front().key;
    script_.pop_front();
    ++taken_;
    absorbBreaks();
    return k;
  }
  bool inputEnded() const override { return ended_; }
  bool breakRequested() const override { return break_; }
  void clearBreak() override { break_ = false; }
  void discardTypeAhead() override {
    while (!script_.empty() && !script_.front().isBreak) script_.pop_front();
  }

  std::size_t remaining() const { return script_.size(); }
  int taken() const { return taken_; }

 private:
  struct Step {
    Key key;
    bool isBreak;
    bool atWait = false;  // pressed only at a blocking wait
  };
  void absorbBreaks() {
    while (!script_.empty() && script_.front().isBreak) {
      break_ = true;
      script_.pop_front();
    }
  }
  AtEnd atEnd_;
  std::deque<Step> script_;
  bool break_ = false;
  bool ended_ = false;
  int taken_ = 0;
};

}  // namespace kap::test
