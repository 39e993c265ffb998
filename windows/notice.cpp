#include "windows/notice.hpp"

#include <algorithm>
#include <cstddef>

namespace kap::win {

std::vector<std::u16string> noticeLines(int cols, int rows) {
  // The no-break spaces keep "80 × 25" on one line.
  const std::u16string_view text = u"Maak het venster minstens 80\u00A0\u00D7\u00A025 tekens groot.";
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  std::vector<std::u16string> lines(1);
  std::u16string_view rest = text;
  while (!rest.empty()) {
    const std::size_t space = rest.find(u' ');
    std::u16string word(rest.substr(0, space));
    rest = space == std::u16string_view::npos ? std::u16string_view() : rest.substr(space + 1);
    std::replace(word.begin(), word.end(), u'\u00A0', u' ');
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += u' ';
    lines.back() += word;
  }
  for (auto& line : lines) line.resize(std::min(line.size(), width));  // a word wider than the window
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
  return lines;
}

}  // namespace kap::win
