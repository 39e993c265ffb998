// The notice shown in place of the screen while the window is smaller than
// 80 x 25, as lines of UTF-16 that fit a window of cols x rows.
#pragma once

#include <string>
#include <vector>

namespace kap::win {

std::vector<std::u16string> noticeLines(int cols, int rows);

}  // namespace kap::win
