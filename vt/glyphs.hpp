// The glyphs of code page 437 as the UTF-8 bytes a terminal shows them by.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/cp437.hpp"

namespace kap::vt {

// The UTF-8 form of one glyph (every CP437 glyph takes 1 to 3 bytes).
struct Utf8Glyph {
  char bytes[3] = {};
  std::uint8_t size = 0;
};

// Made once at compile time from the console's glyph table.
inline constexpr std::array<Utf8Glyph, 256> kGlyphUtf8 = [] {
  std::array<Utf8Glyph, 256> t{};
  for (std::size_t code = 0; code < 256; ++code) {
    const char32_t c = kCp437Glyph[code];
    Utf8Glyph& g = t[code];
    if (c < 0x80) {
      g.bytes[0] = static_cast<char>(c);
      g.size = 1;
    } else if (c < 0x800) {
      g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      g.size = 2;
    } else {
      g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      g.size = 3;
    }
  }
  return t;
}();

// The UTF-8 bytes of the glyph of a CP437 code.
constexpr std::string_view glyphBytes(std::uint8_t code) {
  const Utf8Glyph& g = kGlyphUtf8[code];
  return {g.bytes, g.size};
}

}  // namespace kap::vt
