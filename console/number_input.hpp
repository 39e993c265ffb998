// Typed numbers: the prompt, the line editor and the lenient number reader.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "console/nonlocal_exit.hpp"

namespace kap {

// The typed line: at most 255 codes, held in place (no heap, nothing to
// destroy), since a break or a failure may leave the frame that holds it.
inline constexpr std::size_t kMaxLineLength = 255;

class TypedLine {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  void push_back(char c) { codes_[size_++] = c; }  // size() < kMaxLineLength
  void pop_back() { --size_; }
  std::string_view view() const { return {codes_.data(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as its codes
  friend bool operator==(const TypedLine& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, kMaxLineLength> codes_{};
  std::size_t size_ = 0;
};
static_assert(kLeftWithoutCleanup<TypedLine>);

// Writes the prompt (and "? " when withQuestionMark), lets the user type and
// edit one line, ends the line and returns the number read from it, rounded
// to the nearest 32-bit value. A line that holds no number gives 0; a value
// too large for 32 bits raises error 6.
float inputNumber(std::string_view prompt, bool withQuestionMark = false, SourceLine where = SourceLine::here());

// The line editor: Enter, Backspace, Left arrow, Esc, at most 255 codes.
TypedLine readLine();

// The number a typed line holds, rounded to the nearest 32-bit value (ties
// to even); 0 when the line holds no number. Empty when the magnitude is
// beyond the largest finite 32-bit value.
std::optional<float> parseNumber(std::string_view line);

}  // namespace kap
