// Typed numbers: the prompt, the line editor and the lenient number reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/errors.hpp"

namespace kap {

// The typed line: at most 255 codes.
inline constexpr std::size_t kMaxLineLength = 255;

// Writes the prompt (and "? " when withQuestionMark), lets the user type and
// edit one line, ends the line and returns the number read from it, rounded
// to the nearest 32-bit value. A line that holds no number gives 0; a value
// too large for 32 bits raises error 6.
float inputNumber(std::string_view prompt, bool withQuestionMark = false,
                  SourceLine where = SourceLine::here());

// The line editor: Enter, Backspace, Left arrow, Esc, at most 255 codes.
std::string readLine();

// The number a typed line holds, rounded to the nearest 32-bit value (ties
// to even); 0 when the line holds no number. Empty when the magnitude is
// beyond the largest finite 32-bit value.
std::optional<float> parseNumber(std::string_view line);

}  // namespace kap
