/*
 * Runs the whole program on a scripted keyboard and judges the screen it leaves behind. runWhole
 * keeps the last frame shown and copies it into an Outcome, whether the run ended or the script
 * ran out. The expect functions turn an Outcome into test failures reported at the caller's line,
 * and expectScreen can rewrite its fixture instead.
 */
#include "tests/support/program_driver.hpp"

#include <cstdlib>
#include <fstream>

#include "shell/shell.hpp"

namespace kap::test {
namespace {

// Keeps the last frame and the colour its console wrote in when it was shown:
// a run leaves its console at a key wait or at the end of the run, and both
// show the frame first.
class LastFrame final : public Display {
 public:
  void present(const Grid& g, const Cursor& c) override {
    grid = g;
    cursor = c;
    // runWhole holds no console of its own to ask afterwards, so the colour is read at each frame,
    // while a console is current.
    attribute = Console::current().attribute();
  }
  void beep() override {}

  Grid grid{};
  Cursor cursor{};
  std::uint8_t attribute = 0;
};

// Unset, empty and exactly "0" mean compare; any other value, even "no", means write.
bool updatingFixtures() {
  const char* v = std::getenv("KAP_UPDATE_FIXTURES");
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

template <class Lines>
ScriptedKeyboard& linesAhead(ScriptedKeyboard& keys, const Lines& lines) {
  for (std::string_view line : lines) keys.type(line).enter();
  return keys;
}

}  // namespace

Outcome runWhole(Keyboard& keys) {
  // Declared outside the try block so that the last frame outlives the exception; runEnded then
  // keeps its false.
  LastFrame frame;
  Outcome out;
  try {
    out.runEnded = runToEnd(frame, keys);
  } catch (const ScriptExhausted&) {
  }
  out.grid = frame.grid;
  out.cursor = frame.cursor;
  out.attribute = frame.attribute;
  return out;
}

ScriptedKeyboard& typeAhead(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines) {
  return linesAhead(keys, lines);
}

ScriptedKeyboard& typeAhead(ScriptedKeyboard& keys, const std::vector<std::string>& lines) {
  return linesAhead(keys, lines);
}

ScriptedKeyboard& typeAhead(ScriptedKeyboard& keys, const std::vector<std::string_view>& lines) {
  return linesAhead(keys, lines);
}

ScriptedKeyboard& typeAtWait(ScriptedKeyboard& keys, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) keys.typeAtWait(line).pressAtWait(Key{13, 28});
  return keys;
}

void expectScreen(const Outcome& out, const std::string& fixture, TestLine where) {
  const std::string actual = out.dump();
  if (updatingFixtures()) {
    // Binary, as in readFixture, so that line ends are stored and read back unchanged on every
    // platform.
    std::ofstream(fixturePath(fixture), std::ios::binary) << actual;
    return;
  }
  const std::string expected = readFixture(fixture);
  // A dump always has text, so an empty one can stand for a missing file.
  if (expected.empty()) {
    ADD_FAILURE_AT(where.file, where.line) << "missing fixture " << fixture;
    return;
  }
  if (const std::string diff = compareDump(expected, actual); !diff.empty()) {
    ADD_FAILURE_AT(where.file, where.line) << "screen differs from " << fixture << ":\n"
                                           << diff << "the screen:\n"
                                           << actual;
  }
}

void expectInputErrorScreen(const Outcome& out, std::uint8_t clearedIn, TestLine where) {
  if (const std::string faults = inputErrorScreenFaults(out.grid, out.cursor, clearedIn); !faults.empty()) {
    ADD_FAILURE_AT(where.file, where.line) << "not the input-error screen:\n"
                                           << faults << "the screen:\n"
                                           << out.dump();
  }
}

}  // namespace kap::test
