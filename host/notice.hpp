// The notice shown in place of the screen while the terminal is smaller
// than 80 x 24, and how it is broken into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kap::host {

// The no-break spaces keep "80 × 24" on one line when the notice wraps;
// they reach the terminal as plain spaces.
inline constexpr std::string_view kTooSmallNotice = "Maak het venster minstens 80\u00A0\u00D7\u00A024 tekens groot.";

// The UTF-8 text in lines for a window of cols x rows (each at least 1):
// word by word, a no-break space joining two words into one and shown as a
// plain space; a word wider than the window is cut at its width (in
// characters, never inside one), and lines past the last row are left out.
std::vector<std::string> wrapNotice(std::string_view text, int cols, int rows);

}  // namespace kap::host
