// The glyph shown for every CP437 code, against sources that do not come
// from this program.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "tests/support/screen_dump.hpp"
#include "vt/glyphs.hpp"

namespace kap {
namespace {

// Codes 128 to 255, sixteen a row, as produced by
//   python3 -c "import sys; sys.stdout.buffer.write(bytes(range(128,256)))" |
//     iconv -f CP437 -t UTF-8
// (glibc iconv). iconv gives 255 as the no-break space, which the screen
// shows as a blank cell.
constexpr std::string_view kIconvHigh[] = {
    "ÇüéâäàåçêëèïîìÄÅ",       // 80
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 90
    "áíóúñÑªº¿⌐¬½¼¡«»",       // A0
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // B0
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // C0
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // D0
    "αßΓπΣσµτΦΘΩδ∞φε∩",       // E0
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // F0
};

// The picture glyphs of the PC's character generator for codes 1 to 31 and
// 127, which iconv maps to control characters instead.
constexpr std::string_view kPcLow = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::string_view kPcDel = "⌂";

std::vector<char32_t> codePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = decodeUtf8(utf8, i);
    if (!cp) {
      ADD_FAILURE() << "bad UTF-8 in the expected table";
      return out;
    }
    out.push_back(*cp);
  }
  return out;
}

std::vector<char32_t> expectedGlyphs() {
  std::vector<char32_t> want(256, U'?');
  want[0] = U' ';
  const auto low = codePoints(kPcLow);
  EXPECT_EQ(low.size(), 31u);
  for (std::size_t i = 0; i < low.size() && i < 31; ++i) want[i + 1] = low[i];
  for (unsigned c = 32; c < 127; ++c) want[c] = static_cast<char32_t>(c);
  want[127] = codePoints(kPcDel).at(0);
  std::vector<char32_t> high;
  for (std::string_view row : kIconvHigh) {
    const auto cps = codePoints(row);
    EXPECT_EQ(cps.size(), 16u) << row;
    high.insert(high.end(), cps.begin(), cps.end());
  }
  for (std::size_t i = 0; i < high.size() && i < 128; ++i) want[128 + i] = high[i];
  want[255] = U' ';  // the no-break space is a blank cell
  return want;
}

TEST(Cp437Glyph, EveryCodeShowsItsPcGlyph) {
  const auto want = expectedGlyphs();
  for (unsigned code = 0; code < 256; ++code) {
    EXPECT_EQ(static_cast<std::uint32_t>(kCp437Glyph[code]), static_cast<std::uint32_t>(want[code]))
        << "code " << code << ": expected " << test::utf8(want[code]) << " got " << test::utf8(kCp437Glyph[code]);
    // And the bytes that reach the terminal are that glyph's UTF-8.
    EXPECT_EQ(vt::glyphBytes(static_cast<std::uint8_t>(code)), test::utf8(want[code])) << "code " << code;
  }
}

// Typed characters go the other way: each glyph of 128..254 leads back to
// its own code, while the picture glyphs of 1..31 and 127 lead nowhere, so
// that typing ♪ or ← can never produce Enter or Esc.
TEST(Cp437Glyph, TypedGlyphsMapBackButNeverToControlCodes) {
  for (unsigned code = 128; code < 255; ++code) {
    EXPECT_EQ(cp437FromUnicode(kCp437Glyph[code]), std::optional<std::uint8_t>(static_cast<std::uint8_t>(code)))
        << "code " << code;
  }
  for (unsigned code = 1; code < 32; ++code) {
    EXPECT_EQ(cp437FromUnicode(kCp437Glyph[code]), std::nullopt) << "code " << code;
  }
  EXPECT_EQ(cp437FromUnicode(kCp437Glyph[127]), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\t'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\x1b'), std::nullopt);
}

}  // namespace
}  // namespace kap
