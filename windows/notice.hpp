// The too-small notice for the console: the terminal's notice text and
// word-wrap (host/notice.hpp), as UTF-16 lines for a window of
// cols x rows.
#pragma once

#include <string>
#include <vector>

namespace kap::win {

std::vector<std::u16string> noticeLines(int cols, int rows);

}  // namespace kap::win
