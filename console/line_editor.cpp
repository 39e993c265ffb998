#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/number_input.hpp"

namespace kap {
namespace {

constexpr std::uint8_t kEnter = 13, kBackspace = 8, kEsc = 27, kCursorLeft = 29;

void writeOne(Console& con, std::uint8_t code) {
  const char c = static_cast<char>(code);
  con.writeText(std::string_view(&c, 1));
}

// Takes the last code off the line and off the screen: left, space, left.
// Moving left from column 1 goes to column 80 of the row above, so this
// also works back across a wrapped line.
void eraseLast(Console& con, TypedLine& line) {
  line.pop_back();
  writeOne(con, kCursorLeft);
  writeOne(con, ' ');
  writeOne(con, kCursorLeft);
}

}  // namespace

TypedLine readLine() {
  Console& con = Console::current();
  const bool wasVisible = con.cursorVisible();
  con.setCursorVisible(true);
  TypedLine line;
  for (;;) {
    const Key key = con.waitForTypedKey();
    if (key.code == kEnter) break;
    if (key.code == kBackspace || (key.code == 0 && key.scan == scan::kLeft)) {
      if (!line.empty()) eraseLast(con, line);
    } else if (key.code == kEsc) {
      while (!line.empty()) eraseLast(con, line);
    } else if (line.size() < kMaxLineLength) {
      line.push_back(static_cast<char>(key.code));  // 0 for an extended key
      writeOne(con, key.code);
    }
  }
  con.setCursorVisible(wasVisible);
  return line;
}

float inputNumber(std::string_view prompt, bool withQuestionMark, SourceLine where) {
  Console& con = Console::current();
  con.writeText(prompt);  // no line rule, no break check
  if (withQuestionMark) {
    con.writeText("?");
    con.writeText(" ");
  }
  const TypedLine line = readLine();
  con.endLine();
  const std::optional<float> value = parseNumber(line);
  if (!value) raiseError(ErrorNumber::Overflow, locationOf(where));
  return *value;
}

}  // namespace kap
