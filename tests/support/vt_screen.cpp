/*
 * Plays a small terminal: feed takes output bytes and updates cells, cursor and colours as a
 * terminal would. Control sequences go to csi, which hands colours to sgr and blanking to erase;
 * other characters go to print. Unexpected output is recorded in errors and reading goes on where
 * it can, so a test should look at errors as well as at the cells. State lasts from one feed to
 * the next, but an escape sequence must arrive whole within one call. compareWithGrid then holds
 * the cells against the grid they should show.
 */
#include "tests/support/vt_screen.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "console/cp437.hpp"
#include "tests/support/screen_dump.hpp"

namespace kap::test {
namespace {

// An omitted parameter is kept as -1: "5;;7" gives 5, -1, 7, and empty text gives a single -1. ok
// is only ever set to false, so the caller must start it at true.
std::vector<int> parseParams(std::string_view p, bool& ok) {
  std::vector<int> out;
  int n = -1;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      n = (n < 0 ? 0 : n * 10) + (c - '0');
    } else if (c == ';') {
      out.push_back(n);
      n = -1;
    } else {
      ok = false;
    }
  }
  out.push_back(n);
  return out;
}

// Missing, omitted and zero all give the default, so a cursor move by 0 moves by 1, as terminals
// do.
int param(const std::vector<int>& ps, std::size_t i, int dflt) { return i < ps.size() && ps[i] > 0 ? ps[i] : dflt; }

std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

std::string describe(const VtColour& c) {
  switch (c.kind) {
    case VtColour::Default: return "default";
    case VtColour::Ansi: return "ansi" + std::to_string(c.value);
    case VtColour::Indexed: return "256:" + std::to_string(c.value);
    case VtColour::Rgb: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "#%06X", c.value);
      return buf;
    }
  }
  return "?";
}

}  // namespace

VtScreen::VtScreen(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

void VtScreen::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      // Only the ESC is skipped, so the byte after it is then read as ordinary output.
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        errors.push_back("ESC not followed by [");
        ++i;
        continue;
      }
      std::size_t j = i + 2;
      // Bytes 20 to 3F hex belong to the sequence, and the first one from 40 to 7E ends it. In
      // ESC[1;31m the parameters are "1;31" and the final byte is m.
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
             static_cast<unsigned char>(bytes[j]) <= 0x3F) {
        ++j;
      }
      if (j >= bytes.size() || static_cast<unsigned char>(bytes[j]) < 0x40 ||
          static_cast<unsigned char>(bytes[j]) > 0x7E) {
        errors.push_back("unterminated control sequence");
        // Without a final byte there is no point to resume from, so the rest of this call's bytes
        // is dropped.
        return;
      }
      csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      switch (b) {
        case '\r':
          col = 1;
          columnUncertain = false;
          break;
        case '\n':
          // A line feed keeps the column. On the last row the cells stay as they are: scrolling is
          // recorded, not performed.
          if (row == rows_) errors.push_back("line feed on the last row scrolls");
          else ++row;
          break;
        case '\b':
          if (columnUncertain) errors.push_back("backspace from an uncertain column");
          col = std::max(1, col - 1);
          break;
        case '\a': ++bells; break;
        default: errors.push_back("control byte " + hex(b) + " written"); break;
      }
      ++i;
      continue;
    }
    std::size_t k = i;
    // Decoding moves k, and i follows only on success. After a bad byte just that byte is skipped,
    // so reading picks up again at the next one.
    const auto cp = decodeUtf8(bytes, k);
    if (!cp) {
      errors.push_back("invalid UTF-8 at byte " + hex(b));
      ++i;
      continue;
    }
    i = k;
    if (*cp >= 0x80 && *cp < 0xA0) errors.push_back("C1 control written");
    print(*cp);
  }
}

// With auto-wrap off, filling the last column leaves col there and marks it uncertain, since
// terminals differ in where the cursor then counts as being. On 80 columns the 80th character sets
// the mark; an 81st overwrites column 80 and is recorded as an error.
void VtScreen::print(char32_t c) {
  VtCell& target = cell(row, col);
  target.ch = c;
  target.fg = fg_;
  target.bg = bg_;
  target.blink = blink_;
  ++printed;
  if (columnUncertain) errors.push_back("wrote a character after the last column");
  if (col < cols_) {
    ++col;
  } else if (autowrap) {
    errors.push_back("wrote the last column with auto-wrap on");
  } else {
    columnUncertain = true;
  }
}

// Both ends are included and the range runs in reading order: from (3, 10) to (5, 20) it blanks
// row 3 from column 10, all of row 4 and row 5 up to column 20. Blanks take the current background
// but the default foreground and no blink.
void VtScreen::erase(int fromRow, int fromCol, int toRow, int toCol) {
  for (int r = fromRow; r <= toRow; ++r) {
    const int c0 = r == fromRow ? fromCol : 1;
    const int c1 = r == toRow ? toCol : cols_;
    for (int c = c0; c <= c1; ++c) cell(r, c) = VtCell{U' ', VtColour{}, bg_, false};
  }
  ++erases;
}

void VtScreen::csi(std::string_view params, char final) {
  if (!params.empty() && params[0] == '?') {
    const std::string p(params.substr(1));
    // The whole text must match, so two modes set in one sequence count as unknown.
    if (p == "25" && final == 'h') cursorVisible = true;
    else if (p == "25" && final == 'l') cursorVisible = false;
    else if (p == "7" && final == 'h') autowrap = true;
    else if (p == "7" && final == 'l') autowrap = false;
    else errors.push_back("unknown private mode ?" + p + final);
    return;
  }
  // Colours go first because sgr reads its own parameters, where an omitted one means reset and
  // not a count of 1.
  if (final == 'm') return sgr(params);
  bool ok = true;
  const std::vector<int> ps = parseParams(params, ok);
  if (!ok) errors.push_back("bad parameters in CSI " + std::string(params) + final);
  if (final == 'C' || final == 'D' || final == 'X' || final == 'K') {
    if (columnUncertain) errors.push_back("CSI " + std::string(1, final) + " from an uncertain column");
  }
  // H and G set the column outright, which settles an uncertain one; d sets only the row and
  // leaves the mark. This comes after the check above, which needs the old state.
  if (final == 'H' || final == 'G') columnUncertain = false;
  auto clampRow = [this](int r) { return std::clamp(r, 1, rows_); };
  auto clampCol = [this](int c) { return std::clamp(c, 1, cols_); };
  switch (final) {
    case 'H':
      row = clampRow(param(ps, 0, 1));
      col = clampCol(param(ps, 1, 1));
      break;
    case 'A': row = clampRow(row - param(ps, 0, 1)); break;
    case 'B': row = clampRow(row + param(ps, 0, 1)); break;
    case 'C': col = clampCol(col + param(ps, 0, 1)); break;
    case 'D': col = clampCol(col - param(ps, 0, 1)); break;
    case 'G': col = clampCol(param(ps, 0, 1)); break;
    case 'd': row = clampRow(param(ps, 0, 1)); break;
    // The count includes the cursor's own cell and is cut at the edge: 10 from column 78 would
    // reach 87 and stops at 80.
    case 'X': erase(row, col, row, std::min(cols_, col + param(ps, 0, 1) - 1)); break;
    case 'K':
      if (param(ps, 0, 0) != 0) errors.push_back("EL other than to the line end");
      erase(row, col, row, cols_);
      break;
    case 'J':
      // Neither form moves the cursor: 2 blanks the whole screen, 0 from the cursor to the end.
      if (param(ps, 0, 0) == 2) erase(1, 1, rows_, cols_);
      else if (param(ps, 0, 0) == 0) erase(row, col, rows_, cols_);
      else errors.push_back("unexpected ED parameter");
      break;
    default: errors.push_back("unknown sequence CSI " + std::string(params) + final);
  }
}

// Parameters act from left to right: "0;5;31" resets, turns blinking on and sets foreground 1.
// Empty parameters parse to a single -1, which counts as 0 and so resets.
void VtScreen::sgr(std::string_view params) {
  bool ok = true;
  const std::vector<int> ps = parseParams(params, ok);
  if (!ok) errors.push_back("bad SGR parameters " + std::string(params));
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const int p = ps[i] < 0 ? 0 : ps[i];
    if (p == 0) {
      fg_ = bg_ = VtColour{};
      blink_ = false;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 25) {
      blink_ = false;
    } else if (p >= 30 && p <= 37) {
      fg_ = VtColour{VtColour::Ansi, static_cast<std::uint32_t>(p - 30)};
    } else if (p >= 90 && p <= 97) {
      // The bright colours follow the eight normal ones: 93 gives 11.
      fg_ = VtColour{VtColour::Ansi, static_cast<std::uint32_t>(p - 90 + 8)};
    } else if (p >= 40 && p <= 47) {
      bg_ = VtColour{VtColour::Ansi, static_cast<std::uint32_t>(p - 40)};
    } else if (p >= 100 && p <= 107) {
      bg_ = VtColour{VtColour::Ansi, static_cast<std::uint32_t>(p - 100 + 8)};
    } else if (p == 39) {
      fg_ = VtColour{};
    } else if (p == 49) {
      bg_ = VtColour{};
    } else if ((p == 38 || p == 48) && i + 2 < ps.size() && ps[i + 1] == 5 && ps[i + 2] >= 0 && ps[i + 2] < 256) {
      (p == 38 ? fg_ : bg_) = VtColour{VtColour::Indexed, static_cast<std::uint32_t>(ps[i + 2])};
      // Steps over the parameters just used, and the loop's own step then reaches the next one: in
      // "38;5;196;48;5;16" it lands on 48.
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < ps.size() && ps[i + 1] == 2) {
      // Red is the high byte: 255, 85, 0 gives FF5500.
      const std::uint32_t rgb = static_cast<std::uint32_t>((ps[i + 2] << 16) | (ps[i + 3] << 8) | ps[i + 4]);
      (p == 38 ? fg_ : bg_) = VtColour{VtColour::Rgb, rgb};
      i += 4;
    } else {
      // Bold, parameter 1, ends up here too: it is recorded and changes no colour.
      errors.push_back("unexpected SGR parameter " + std::to_string(p));
    }
  }
}

// pc must be 0 to 15, since it indexes 16-entry tables. Without colours the default is expected
// for foreground and background alike.
VtColour expectedColour(int pc, vt::ColourMode mode) {
  switch (mode) {
    case vt::ColourMode::None: return VtColour{};
    case vt::ColourMode::TrueColor: return VtColour{VtColour::Rgb, kPalette[static_cast<std::size_t>(pc)]};
    case vt::ColourMode::Colour256: {
      // Written out, not taken from the renderer: the nearest entries.
      constexpr std::uint32_t kNearest[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
      return VtColour{VtColour::Indexed, kNearest[pc]};
    }
    case vt::ColourMode::Ansi16: break;
  }
  // Independent of the renderer's table: PC blue-green-red, ANSI red-green-blue.
  const int bgr = pc & 7;
  // Swaps the blue and red bits and keeps green; the brightness bit is added back below. PC red 4
  // becomes ANSI 1, PC blue 1 becomes 4, and light red 12 becomes 9.
  const int rgb = ((bgr & 1) << 2) | (bgr & 2) | ((bgr & 4) >> 2);
  return VtColour{VtColour::Ansi, static_cast<std::uint32_t>(rgb + (pc & 8))};
}

// Returns empty text when everything matches. The loops follow the terminal's size, so on one
// smaller than the grid only the part it can show is compared.
std::string compareWithGrid(const VtScreen& vt, const Grid& grid, vt::ColourMode mode) {
  std::ostringstream out;
  int differences = 0;
  auto report = [&](int r, int c, const std::string& what) {
    if (++differences <= 12) out << "at (" << r << ", " << c << ") " << what << "\n";
  };
  for (int r = 1; r <= vt.rows(); ++r) {
    for (int c = 1; c <= vt.cols(); ++c) {
      const VtCell& got = vt.at(r, c);
      const std::string gotText =
          "got '" + utf8(got.ch) + "' fg " + describe(got.fg) + " bg " + describe(got.bg) + (got.blink ? " blink" : "");
      if (r > kRows || c > kCols) {
        // A terminal larger than the grid must be blank around it, in the default background; the
        // foreground is not looked at.
        if (got.ch != U' ' || !(got.bg == VtColour{})) report(r, c, "outside the grid: expected blank, " + gotText);
        continue;
      }
      const Cell& want = grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      const char32_t ch = kCp437Glyph[want.glyph];
      const VtColour bg = expectedColour(backgroundOf(want.attr), mode);
      const VtColour fg = expectedColour(foregroundOf(want.attr), mode);
      const bool blank = ch == U' ';
      // Foreground and blinking cannot be seen on a blank, so only its background counts. An
      // erased cell, with its default foreground, can therefore match a blank of any text colour.
      const bool same = got.ch == ch && got.bg == bg && (blank || (got.fg == fg && got.blink == blinksOf(want.attr)));
      if (!same) {
        report(r, c,
               "expected '" + utf8(ch) + "' fg " + describe(fg) + " bg " + describe(bg) +
                   (blinksOf(want.attr) ? " blink" : "") + ", " + gotText);
      }
    }
  }
  // This is the total, including the 12 already listed.
  if (differences > 12) out << "... " << differences << " cells differ\n";
  return out.str();
}

}  // namespace kap::test
