// The 80 x 25 cell grid of the text screen: plain data, shared by the
// console model and every display that shows it.
#pragma once

#include <array>
#include <cstdint>

namespace kap {

inline constexpr int kRows = 25;        // screen rows 1..25
inline constexpr int kCols = 80;        // screen columns 1..80
inline constexpr int kWindowRows = 24;  // the text window: rows 1..24

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct Cell {
  std::uint8_t glyph = 32;
  std::uint8_t attr = 0x07;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

constexpr int foregroundOf(std::uint8_t attr) { return attr & 0x0F; }
constexpr int backgroundOf(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool blinksOf(std::uint8_t attr) { return (attr & 0x80) != 0; }

// One entry per screen cell, indexed from 0: cells[row - 1][col - 1].
using Grid = std::array<std::array<Cell, kCols>, kRows>;

struct Cursor {
  int row = 1;  // 1..25
  int col = 1;  // 1..80
  bool visible = false;
  friend constexpr bool operator==(const Cursor&, const Cursor&) = default;
};

// The standard 16-colour text palette, 0xRRGGBB, in PC colour order.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace kap
