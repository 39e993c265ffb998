// Code page 437: the glyph of every screen code, and screen texts written as
// readable UTF-8 in the source but stored as CP437 codes.
//
//   printText("wat is de waarde v/d weerstand in Ω ? "_cp);
//
// The _cp literal is converted at compile time; a character that code page
// 437 cannot show is a compile error, so a wrong glyph never reaches a screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kap {

// The Unicode code point shown for each CP437 code. Codes 0 and 255 are
// blank cells; 1 to 31 and 127 are the PC's picture glyphs, not controls.
// (Kept as laid out, by rows of the code page.)
// clang-format off
inline constexpr std::array<char32_t, 256> kCp437Glyph = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' ',
};
// clang-format on

// The CP437 code of a character typed or written in the source, where code
// page 437 has one in its printable range 32..126 and 128..254. Codes below
// 32 and 127 are deliberately not reachable this way: a typed or written
// picture glyph must never turn into a control code (♪ is 13, Enter).
// A few look-alikes that keyboards and editors produce are accepted too.
constexpr std::optional<std::uint8_t> cp437FromUnicode(char32_t c) {
  if (c >= 32 && c <= 126) return static_cast<std::uint8_t>(c);
  switch (c) {
    case U'\u00A0': return 255;  // no-break space
    case U'\u03B2': return 225;  // Greek beta for the sharp s
    case U'\u03BC': return 230;  // Greek mu for the micro sign
    case U'\u2126': return 234;  // ohm sign for capital omega
    case U'\u2208': return 238;  // element-of for epsilon
    case U'\u2205': return 237;  // empty set for phi
    default: break;
  }
  for (unsigned code = 128; code < 255; ++code) {
    if (kCp437Glyph[code] == c) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

// Decodes one UTF-8 sequence from s at position i (advancing i). Returns
// nullopt for a malformed or truncated sequence (i is then unchanged).
constexpr std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07u;
  } else return std::nullopt;
  if (i + static_cast<std::size_t>(len) > s.size()) return std::nullopt;
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  i += static_cast<std::size_t>(len);
  return cp;
}

namespace detail {

template <std::size_t N>
struct Utf8Source {
  char chars[N]{};
  consteval Utf8Source(const char (&s)[N]) {  // NOLINT: implicit by design
    for (std::size_t k = 0; k < N; ++k) chars[k] = s[k];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// Reached only when a literal holds a character outside code page 437;
// being non-constexpr, it turns that into a compile error.
inline void characterNotInCodePage437() {}

consteval std::size_t cp437Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    if (!decodeUtf8(s, i)) characterNotInCodePage437();
  }
  return n;
}

}  // namespace detail

// A screen text: CP437 codes, usable wherever a std::string_view is.
template <std::size_t N>
struct Cp437Text {
  char codes[N + 1]{};
  constexpr std::string_view view() const { return {codes, N}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  static constexpr std::size_t size() { return N; }
};

template <detail::Utf8Source S>
consteval auto operator""_cp() {
  constexpr std::size_t n = detail::cp437Length(S.view());
  Cp437Text<n> out{};
  std::string_view s = S.view();
  std::size_t i = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const auto cp = decodeUtf8(s, i);
    const auto code = cp ? cp437FromUnicode(*cp) : std::nullopt;
    if (!code) detail::characterNotInCodePage437();
    out.codes[k] = static_cast<char>(*code);
  }
  return out;
}

}  // namespace kap
