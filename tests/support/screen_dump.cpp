/*
 * Turns a screen into text, compares two such texts cell by cell, and recognises a few fixed
 * screens of the program. dumpScreen writes the format and compareDump reads it back through
 * parse, so the two, attrCode and the stored fixtures must change together. The row functions take
 * rows from 1 while the grid is indexed from 0. The recognisers compare code page bytes, not
 * UTF-8, so one byte of the wanted text is one column.
 */
#include "tests/support/screen_dump.hpp"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "console/cp437.hpp"

namespace kap::test {
namespace {

// The result is one character or exactly four, as in "{1F}"; splitChars counts on those two
// lengths to keep one entry per cell.
std::string attrCode(std::uint8_t a) {
  switch (a) {
    case 0x0C: return "R";
    case 0x0A: return "G";
    case 0x0D: return "M";
    case 0x0E: return "Y";
    case 0x8C: return "r";
    case 0x8E: return "y";
    case 0x07: return ".";
    default: {
      char buf[8];
      std::snprintf(buf, sizeof buf, "{%02X}", a);
      return buf;
    }
  }
}

struct Parsed {
  // Rows and columns count from 0 here and may be fewer than the screen has, when a fixture is cut
  // short.
  std::vector<std::vector<std::string>> glyphs;  // [row][col] UTF-8 glyph
  std::vector<std::vector<std::string>> attrs;   // [row][col] colour code
  std::string cursor;
};

// Splits a UTF-8 line into its characters; "{hh}" counts as one attribute.
std::vector<std::string> splitChars(const std::string& line, bool attrs) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size();) {
    // The lead byte gives the length: E2, the first of the three bytes of a full block, falls in
    // the E0 range and takes 3. With attrs set, ".{1F}G" splits into ".", "{1F}" and "G".
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(line[i]);
    if (attrs && line[i] == '{') len = 4;
    else if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    // substr stops at the end of the line, so a character cut off there becomes a shorter last
    // entry.
    out.push_back(line.substr(i, len));
    i += len;
  }
  return out;
}

Parsed parse(const std::string& dump) {
  Parsed p;
  std::istringstream in(dump);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // A line's position decides what it is: the first 25 hold glyphs, the next 25 colours, and
    // only after those is a cursor line looked for.
    if (n < kRows) {
      // Only the outer pair of bars goes; a bar drawn on the screen itself stays.
      if (line.size() >= 2 && line.front() == '|' && line.back() == '|') line = line.substr(1, line.size() - 2);
      p.glyphs.push_back(splitChars(line, false));
    } else if (n < 2 * kRows) {
      p.attrs.push_back(splitChars(line, true));
    } else if (line.rfind("cursor", 0) == 0) {
      p.cursor = line;
    }
    ++n;
  }
  return p;
}

}  // namespace

// Three bytes reach up to U+FFFF, the most this handles. U+2588 becomes E2 96 88: the top 4 bits,
// the middle 6 and the low 6.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::string glyphUtf8(std::uint8_t code) { return utf8(kCp437Glyph[code]); }

std::string rowText(const Grid& grid, int row) {
  std::string s;
  for (const Cell& c : grid[static_cast<std::size_t>(row - 1)]) s += glyphUtf8(c.glyph);
  return s;
}

std::string trimmedRow(const Grid& grid, int row) {
  std::string s = rowText(grid, row);
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string rowCodes(const Grid& grid, int row) {
  std::string s;
  for (const Cell& c : grid[static_cast<std::size_t>(row - 1)]) s += static_cast<char>(c.glyph);
  // Only code 32 counts as blank here; a cell holding code 0 stays in the text.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string fullRow(std::string_view utf8) {
  std::size_t glyphs = 0;
  for (char c : utf8) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "10 Ω" has 5 bytes but
    // 4 glyphs and gets 76 blanks. Text longer than the row is returned uncut, and the test below
    // keeps the unsigned subtraction from wrapping.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
  }
  return std::string(utf8) + std::string(glyphs < kCols ? kCols - glyphs : 0, ' ');
}

bool showsMainMenu(const Grid& g, const Cursor& cursor) {
  const std::string bar(75, '\xFE');
  return rowCodes(g, 1) == bar && rowCodes(g, 3) == "                 H O O F D M E N U" &&
         rowCodes(g, 11).starts_with("                 9 - Stoppen") && rowCodes(g, 13) == bar &&
         rowCodes(g, 14) == "uw keuze ?" && cursor == Cursor{15, 1, false};
}

std::string inputErrorScreenFaults(const Grid& g, const Cursor& cursor, std::optional<std::uint8_t> clearedIn) {
  std::string codes;
  for (int code = 224; code <= 254; ++code) codes += static_cast<char>(code);
  const std::pair<int, std::string> lines[] = {
      {1, codes}, {3, " FOUTE INVOER......PROBEER OPNIEUW"}, {6, "Druk toets....."}};
  std::string faults;
  int next = 0;
  for (int row = 1; row <= kRows; ++row) {
    std::string want;
    // The wanted lines must stay in ascending row order, because next moves on only when its row
    // comes up. Every row without an entry is wanted blank.
    if (next < 3 && lines[next].first == row) want = lines[next++].second;
    if (rowCodes(g, row) != want) {
      faults += "row " + std::to_string(row) + " is \"" + trimmedRow(g, row) + "\"\n";
      // Colours are not checked in a row whose text is already wrong.
      continue;
    }
    const auto& cells = g[static_cast<std::size_t>(row - 1)];
    for (std::size_t col = 0; col < cells.size(); ++col) {
      const bool text = col < want.size();
      // Blanks inside the wanted text, such as the one that opens row 3, must be blinking yellow
      // too. Cells after the text are checked only when clearedIn is given.
      if (text ? cells[col].attr != 0x8E : clearedIn && cells[col].attr != *clearedIn) {
        faults += "row " + std::to_string(row) + ", column " + std::to_string(col + 1) + ": colour " +
                  std::to_string(cells[col].attr) + (text ? ", not blinking yellow" : ", not the clearing colour") +
                  "\n";
        // One colour fault per row is enough, otherwise a wrongly cleared row would give up to 80
        // lines.
        break;
      }
    }
  }
  if (cursor != Cursor{7, 1, false}) {
    faults += "cursor at " + std::to_string(cursor.row) + "," + std::to_string(cursor.col) +
              (cursor.visible ? " visible" : " hidden") + ", not hidden at 7,1\n";
  }
  return faults;
}

bool showsInputErrorScreen(const Grid& g, const Cursor& cursor) { return inputErrorScreenFaults(g, cursor).empty(); }

bool showsStopScreen(const Grid& g, const Cursor& cursor) {
  // The grid index counts from 0: [16][4] is row 17, column 5, the first letter after the four
  // blanks.
  return rowCodes(g, 17) == "    PROGRAMMA GESTOPT" && g[16][4].attr == 0x8C && cursor.row == 18 && cursor.col == 1;
}

std::string dumpScreen(const Grid& grid, const Cursor& cursor) {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += "|" + rowText(grid, r) + "|\n";
  for (const auto& row : grid) {
    for (const Cell& c : row) out += attrCode(c.attr);
    out += "\n";
  }
  out += "cursor " + std::to_string(cursor.row) + " " + std::to_string(cursor.col) +
         (cursor.visible ? " visible" : " hidden") + "\n";
  return out;
}

std::string fixturePath(const std::string& name) { return std::string(KAP_FIXTURE_DIR) + "/" + name; }

std::string readFixture(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  std::ostringstream s;
  // A file that could not be opened inserts nothing, which leaves the text empty.
  s << in.rdbuf();
  return s.str();
}

std::string compareDump(const std::string& expected, const std::string& actual) {
  const Parsed e = parse(expected);
  const Parsed a = parse(actual);
  std::string report;
  int reported = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      auto at = [&](const std::vector<std::vector<std::string>>& g) -> std::string {
        // A cell absent from a dump reads as "?", so a short fixture is reported cell by cell and
        // never indexed out of range.
        if (static_cast<std::size_t>(r) >= g.size() ||
            static_cast<std::size_t>(c) >= g[static_cast<std::size_t>(r)].size())
          return "?";
        return g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      };
      const std::string eg = at(e.glyphs), ag = at(a.glyphs), ea = at(e.attrs), aa = at(a.attrs);
      if (eg != ag || ea != aa) {
        // Counting goes on after the limit: 55 differing cells give 40 lines and then "... 15 more
        // cells differ".
        if (++reported <= 40) {
          report += "at (" + std::to_string(r + 1) + ", " + std::to_string(c + 1) + ") expected '" + eg + "' " + ea +
                    " got '" + ag + "' " + aa + "\n";
        }
      }
    }
  }
  if (reported > 40) report += "... " + std::to_string(reported - 40) + " more cells differ\n";
  if (e.cursor != a.cursor) report += "expected " + e.cursor + ", got " + a.cursor + "\n";
  return report;
}

}  // namespace kap::test
