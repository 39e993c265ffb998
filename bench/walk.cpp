#include "bench/walk.hpp"

#include <stdexcept>

#include "console/console.hpp"
#include "shell/shell.hpp"

namespace kap::bench {

const std::vector<ScriptKey>& walkScript() {
  static const std::vector<ScriptKey> script = {
      {" ", "title -> main menu"},
      {"1", "main -> resistor menu"},
      {"1", "resistor colour-code table"},
      {" ", "-> resistor menu"},
      {"2", "power in one resistor"},
      {"470\r", "  R"},
      {"12\r", "  U"},
      {" ", "-> resistor menu"},
      {"3", "two resistors in series"},
      {"100\r", "  R1"},
      {"220\r", "  R2"},
      {"12\r", "  U"},
      {" ", "-> resistor menu"},
      {"4", "two resistors in parallel"},
      {"12\r", "  U"},
      {"100\r", "  R1"},
      {"220\r", "  R2"},
      {" ", "-> resistor menu"},
      {"x", "resistor menu again (unknown key)"},
      {"5", "-> main menu"},
      {"2", "main -> capacitor menu"},
      {"1", "two capacitors in series"},
      {"0.000001\r", "  C1"},
      {"2.2E-6\r", "  C2"},
      {" ", "-> capacitor menu"},
      {"2", "capacitive reactance"},
      {"50\r", "  f"},
      {"0.00001\r", "  C"},
      {" ", "-> capacitor menu"},
      {"3", "RC time constant"},
      {"1000\r", "  R"},
      {"0.0001\r", "  C"},
      {" ", "-> capacitor menu"},
      {"4", "capacitor table menu"},
      {"1", "tantalum colour codes"},
      {" ", "-> table menu"},
      {"2", "ceramic colour codes"},
      {" ", "-> table menu"},
      {"3", "plastic-film colour codes"},
      {" ", "-> table menu"},
      {"4", "-> capacitor menu"},
      {"5", "-> main menu"},
      {"3", "main -> coil menu"},
      {"1", "air-coil inductance"},
      {"10\r", "  length"},
      {"2\r", "  diameter"},
      {"100\r", "  turns"},
      {" ", "-> coil menu"},
      {"2", "inductive reactance"},
      {"50\r", "  f"},
      {"0.1\r", "  L"},
      {" ", "-> coil menu"},
      {"3", "-> main menu"},
      {"1", "main -> resistor menu"},
      {"2", "power in one resistor"},
      {"0\r", "  R = 0"},
      {"12\r", "  U: division by zero"},
      {" ", "input error -> main menu"},
      {"x", "main menu again (unknown key)"},
      {"9", "stop screen"},
  };
  return script;
}

WalkKeyboard::WalkKeyboard(const std::vector<ScriptKey>& script) {
  for (const ScriptKey& step : script) {
    for (char c : step.keys) {
      const auto code = static_cast<std::uint8_t>(c);
      keys_.push_back(Press{Key{code, static_cast<std::uint8_t>(code == '\r' ? 28 : 0)}, &step.what});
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
  WalkKeyboard keys(walkScript());
  RecordingDisplay display(keys);
  const bool ended = runToEnd(display, keys);
  if (!ended || !keys.usedUp() || keys.inputEnded()) {
    throw std::runtime_error("the walk did not end at the stop screen with its script used up");
  }
  return std::move(display.frames);
}

}  // namespace kap::bench
