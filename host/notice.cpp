/*
 * Wraps text greedily at plain spaces, then drops surplus rows, then trims lines that are still
 * too wide. Widths count code points, not bytes.
 */
#include "host/notice.hpp"

#include <algorithm>
#include <cstddef>

namespace kap::host {
namespace {

std::size_t codePoints(std::string_view s) {
  // Bytes of the form 10xxxxxx continue a character, so a two-byte × counts once.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> wrapNotice(std::string_view text, int cols, int rows) {
  constexpr std::string_view kNoBreak = "\u00A0";
  std::vector<std::string> lines(1);
  std::string_view rest = text;
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view source = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    std::string word;
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (source.substr(i).starts_with(kNoBreak)) {
        word += ' ';
        // The loop's own ++i steps over the last byte.
        i += kNoBreak.size() - 1;
      } else {
        word += source[i];
      }
    }
    // The 1 is the joining space: at width 10, a line of 6 takes a word of 3 but not of 4. An
    // empty line takes any word.
    if (!lines.back().empty() && codePoints(lines.back()) + 1 + codePoints(word) > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
  for (std::string& line : lines) {
    while (codePoints(line) > width) {  // a word wider than the window: its last character goes
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
      // With the continuation bytes gone, this removes the lead byte.
      if (!line.empty()) line.pop_back();
    }
  }
  return lines;
}

}  // namespace kap::host
