/*
 * Wraps the UTF-8 notice to the window first, then decodes each wrapped line into UTF-16.
 */
#include "windows/notice.hpp"

#include <cstddef>

#include "console/cp437.hpp"
#include "host/notice.hpp"

namespace kap::win {

std::vector<std::u16string> noticeLines(int cols, int rows) {
  std::vector<std::u16string> lines;
  for (const std::string& line : host::wrapNotice(host::kTooSmallNotice, cols, rows)) {
    std::u16string wide;
    std::size_t i = 0;
    while (i < line.size()) {
      // Decoding advances i past the character read; nothing else moves the loop on.
      const auto c = decodeUtf8(line, i);
      if (!c) break;  // the notice is well-formed UTF-8 of the basic plane
      // The cast would truncate a code point above U+FFFF, which needs a surrogate pair.
      wide += static_cast<char16_t>(*c);
    }
    lines.push_back(wide);
  }
  return lines;
}

}  // namespace kap::win
