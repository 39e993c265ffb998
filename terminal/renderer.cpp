/*
 * Turns a grid of cells into the escape sequences that bring the terminal from what it shows to
 * what the grid asks, in few bytes. render reduces the cells to Looks, compares them with shown_
 * and appends the differences to out, while state_ tracks the terminal's cursor and pen. Both
 * describe the terminal only if the bytes go out whole and in order; while valid_ is false, the
 * next frame that fits clears the screen and paints everything. Painting works on copies of shown_
 * and state_, so that two ways can be tried and the shorter one kept. A window too small for the
 * grid gets a notice instead.
 */
#include "terminal/renderer.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/cp437.hpp"

namespace kap::term {
namespace {

constexpr std::string_view kCsi = "\x1b[";

// Rows and columns count from 1, the array from 0: (1, 1) gives 0 and (2, 1) gives kCols.
std::size_t index(int row, int col) { return static_cast<std::size_t>((row - 1) * kCols + (col - 1)); }

// Encodes at most three bytes, so c must lie below U+10000. U+2588 becomes E2 96 88.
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

// Built at the first call and kept in static storage, so the views glyphBytes hands out outlive
// the call.
const std::array<std::string, 256>& glyphTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (std::size_t code = 0; code < 256; ++code) t[code] = utf8(kCp437Glyph[code]);
    return t;
  }();
  return table;
}

// ESC [ n letter, with n left out where it is 1 (the default).
std::string csi(int n, char letter) {
  std::string s(kCsi);
  if (n != 1) s += std::to_string(n);
  s += letter;
  return s;
}

// The shortest way along one row from a known column.
std::string horizontalFrom(int from, int to) {
  if (to == from) return {};
  // CHA works from any column and is the one to beat; on a tie the earlier candidate stays. From
  // column 10 to 12 it takes 5 bytes, ESC [ 2 C takes 4 and the way over CR 6, so the relative
  // move wins.
  std::string best = csi(to, 'G');  // CHA
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (to > from) consider(csi(to - from, 'C'));
  if (to < from) consider(to == from - 1 ? std::string("\b") : csi(from - to, 'D'));
  consider("\r" + (to == 1 ? std::string() : csi(to - 1, 'C')));
  return best;
}

// The same from an unknown column of the row.
std::string horizontalAbsolute(int to) {
  std::string viaReturn = "\r" + (to == 1 ? std::string() : csi(to - 1, 'C'));
  std::string cha = csi(to, 'G');
  // A tie goes to CR: column 10 costs 5 bytes either way, column 11 costs 6 with CR and 5 with
  // CHA.
  return viaReturn.size() <= cha.size() ? viaReturn : cha;
}

// A coordinate of 1 is left out as the default: (1, 1) is ESC [ H, (5, 1) is ESC [ 5 H, (1, 7) is
// ESC [ ; 7 H.
std::string cup(int row, int col) {
  std::string s(kCsi);
  if (row != 1) s += std::to_string(row);
  if (col != 1) s += ';' + std::to_string(col);
  s += 'H';
  return s;
}

// The shortest sequence that moves the cursor from `at` to (row, col).
std::string bestMove(const Renderer::Position& at, int row, int col) {
  // The column must be known as well: after a write in the last column its stored value no longer
  // counts.
  if (at.row == row && at.colKnown && at.col == col) return {};
  std::string best = cup(row, col);
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  // Completes a vertical move with the way along the row. CUD, CUU and VPA keep the column, so the
  // caller passes on what is known of it.
  auto alongRow = [&](std::string vertical, bool colKnown, int fromCol) {
    vertical += colKnown ? horizontalFrom(fromCol, col) : horizontalAbsolute(col);
    consider(std::move(vertical));
  };
  if (row == at.row) {
    alongRow({}, at.colKnown, at.col);
    return best;
  }
  if (row > at.row) {
    const int n = row - at.row;
    alongRow(csi(n, 'B'), at.colKnown, at.col);
    if (n <= 3) {
      std::string lines;
      for (int i = 0; i < n; ++i) lines += "\r\n";  // never from the last row: row > at.row
      // CR LF ends in column 1 whatever the column was before, so the column counts as known from
      // here. From (4, 40) to (5, 1) this takes 2 bytes, where CUP takes 4.
      alongRow(std::move(lines), true, 1);
    }
  } else {
    alongRow(csi(at.row - row, 'A'), at.colKnown, at.col);
  }
  alongRow(csi(row, 'd'), at.colKnown, at.col);  // VPA
  return best;
}

bool isBlank(const Renderer::Look& l) { return l.glyph == 32; }

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so a two-byte letter counts
// once.
std::size_t codePoints(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

ColourMode colourModeFor(const char* colorterm, const char* noColor) {
  // An empty value counts as not set; any other wins over what colorterm says.
  if (noColor != nullptr && noColor[0] != '\0') return ColourMode::None;
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::TrueColor;
  }
  return ColourMode::Ansi16;
}

namespace {

std::string rgbParams(int pcColour) {
  // The palette holds red, green and blue from the high byte down: 0xAA5500 gives 2;170;85;0.
  const std::uint32_t rgb = kPalette[static_cast<std::size_t>(pcColour)];
  return "2;" + std::to_string((rgb >> 16) & 0xFF) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
         std::to_string(rgb & 0xFF);
}

}  // namespace

std::string foregroundParams(int pcColour, ColourMode mode) {
  if (mode == ColourMode::TrueColor) return "38;" + rgbParams(pcColour);
  // PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round, hence the
  // table. Bit 3 picks the bright range: 12 looks up entry 4 and adds it to 90.
  const int ansi = kAnsiOfPc[static_cast<std::size_t>(pcColour & 7)];
  return std::to_string((pcColour >= 8 ? 90 : 30) + ansi);
}

std::string backgroundParams(int pcColour, ColourMode mode) {
  if (mode == ColourMode::TrueColor) return "48;" + rgbParams(pcColour);
  const int ansi = kAnsiOfPc[static_cast<std::size_t>(pcColour & 7)];
  return std::to_string((pcColour >= 8 ? 100 : 40) + ansi);
}

std::string_view glyphBytes(std::uint8_t code) { return glyphTable()[code]; }

namespace {

// The SGR sequence that brings the pen to what a cell needs (a blank needs
// only its background), or nothing. The shorter of a change of the differing
// parts and a reset followed by what is needed.
std::string penFor(Renderer::Pen& pen, const Renderer::Look& need, ColourMode mode) {
  const bool blank = isBlank(need);
  const bool fgDiffers = !blank && need.fg != pen.fg;
  const bool bgDiffers = need.bg != pen.bg;
  const bool blinkDiffers = !blank && need.blink != pen.blink;
  if (!fgDiffers && !bgDiffers && !blinkDiffers) return {};

  auto fgParams = [mode](int fg) { return fg == Renderer::kDefault ? std::string("39") : foregroundParams(fg, mode); };
  auto bgParams = [mode](int bg) { return bg == Renderer::kDefault ? std::string("49") : backgroundParams(bg, mode); };
  auto join = [](std::string& s, const std::string& p) {
    if (!s.empty()) s += ';';
    s += p;
  };

  std::string change;
  if (blinkDiffers) join(change, need.blink ? "5" : "25");
  if (fgDiffers) join(change, fgParams(need.fg));
  if (bgDiffers) join(change, bgParams(need.bg));

  std::string reset = "0";
  if (!blank && need.fg != Renderer::kDefault) join(reset, fgParams(need.fg));
  if (need.bg != Renderer::kDefault) join(reset, bgParams(need.bg));
  if (!blank && need.blink) join(reset, "5");

  // From a blinking pen on a coloured background to a blank on the default one, the change is "49"
  // and the reset "0", so the reset wins. It clears foreground and blink too, so the pen starts
  // over from its defaults.
  if (reset.size() < change.size()) {
    pen = Renderer::Pen{};
    change = std::move(reset);
  }
  // For a blank neither foreground nor blink was sent, so the pen must keep what the terminal
  // really has.
  if (!blank) {
    pen.fg = need.fg;
    pen.blink = need.blink;
  }
  pen.bg = need.bg;
  return std::string(kCsi) + change + 'm';
}

// A cell already shown that can be written again as it is with this pen.
bool rewritable(const Renderer::Look& l, const Renderer::Pen& pen) {
  if (isBlank(l)) return l.bg == pen.bg;
  return l.fg == pen.fg && l.bg == pen.bg && l.blink == pen.blink;
}

}  // namespace

Renderer::Renderer(ColourMode mode, int termCols, int termRows) : mode_(mode), cols_(termCols), rows_(termRows) {}

void Renderer::resize(int termCols, int termRows) {
  cols_ = termCols;
  rows_ = termRows;
  // A terminal may cut or rewrap its contents when resized, so what was shown before is no base
  // for a difference.
  invalidate();
}

Renderer::Look Renderer::lookOf(const Cell& cell) const {
  Look l;
  const bool blank = kCp437Glyph[cell.glyph] == U' ';
  l.bg = mode_ == ColourMode::None ? kDefault : static_cast<std::int8_t>(backgroundOf(cell.attr));
  // A blank keeps Look's default glyph, foreground and blink. Two blanks on one background thus
  // compare equal whatever their attributes, and cause no output.
  if (blank) return l;
  l.glyph = cell.glyph;
  l.fg = mode_ == ColourMode::None ? kDefault : static_cast<std::int8_t>(foregroundOf(cell.attr));
  l.blink = blinksOf(cell.attr);
  return l;
}

// Goes through the differing cells from left to right: reach the next one, write one glyph or a
// run of blanks, and record in shown and st what the terminal then has. Both may be trial copies;
// the renderer's own members stay untouched.
void Renderer::paintRow(int row, const Shown& target, Shown& shown, State& st, std::string& out) const {
  auto dirty = [&](int col) { return target[index(row, col)] != shown[index(row, col)]; };
  auto nextDirty = [&](int from) {
    for (int col = from; col <= kCols; ++col) {
      if (dirty(col)) return col;
    }
    // No column is 0, so it can stand for "none left" and ends the loop below.
    return 0;
  };
  auto advance = [&st](int col) {
    if (col < kCols) {
      st.at.col = col + 1;
    } else {
      // After a glyph in the last column the terminal may hold the cursor there until the next
      // one, or, in a wider window, move it on. Relative moves would then start from a guess; the
      // row stays certain.
      st.at.colKnown = false;
    }
  };

  for (int col = nextDirty(1); col != 0;) {
    // Get there: move, or write the unchanged cells in between once more
    // when that is shorter and the pen fits them.
    std::string move = bestMove(st.at, row, col);
    // With the cursor at column 5 and the next difference at 7, two ASCII glyphs cost 2 bytes and
    // ESC [ 2 C costs 4. A gap of n cells takes at least n bytes, so beyond 8 cells a move is
    // never longer.
    if (!move.empty() && st.at.row == row && st.at.colKnown && st.at.col < col && col - st.at.col <= 8) {
      std::string again;
      bool ok = true;
      for (int c = st.at.col; c < col && ok; ++c) {
        ok = rewritable(shown[index(row, c)], st.pen);
        again += glyphBytes(shown[index(row, c)].glyph);
      }
      if (ok && again.size() < move.size()) move = std::move(again);
    }
    out += move;
    st.at = Position{row, col, true};

    const Look& want = target[index(row, col)];
    if (!isBlank(want)) {
      out += penFor(st.pen, want, mode_);
      out += glyphBytes(want.glyph);
      shown[index(row, col)] = want;
      advance(col);
      col = nextDirty(col + 1);
      continue;
    }

    // A run of blanks of one background: spaces, or an erase.
    int end = col;
    while (end < kCols && target[index(row, end + 1)] == want) ++end;
    // Blanks after the last differing one are already right and need not be written.
    int lastDirty = col;
    for (int c = col; c <= end; ++c) {
      if (dirty(c)) lastDirty = c;
    }
    const int next = lastDirty < kCols ? nextDirty(lastDirty + 1) : 0;
    const int count = lastDirty - col + 1;
    // ESC [ K erases up to the window's edge, so in a window wider than the grid a coloured
    // background would spill into the margin. ESC [ n X stays within its count.
    const bool toLineEnd = end == kCols && (fullWidth() || want.bg == kDefault);
    const std::string erase = toLineEnd ? std::string(kCsi) + 'K' : csi(count, 'X');

    Position afterSpaces{row, lastDirty + 1, lastDirty < kCols};
    if (lastDirty == kCols) afterSpaces.col = kCols;
    // Spaces carry the cursor along, an erase leaves it at col, so the way to the next difference
    // belongs to the price. With that cell right behind the run, 12 blanks cost 12 as spaces and 5
    // + 5 erased; at 10 blanks both cost 10 and spaces are used.
    const std::size_t spacesCost =
        static_cast<std::size_t>(count) + (next != 0 ? bestMove(afterSpaces, row, next).size() : 0);
    const std::size_t eraseCost = erase.size() + (next != 0 ? bestMove(st.at, row, next).size() : 0);

    // Must come before the erase as well: erased cells take the pen's background.
    out += penFor(st.pen, want, mode_);
    if (eraseCost < spacesCost) {
      out += erase;
      const int last = toLineEnd ? kCols : col + count - 1;
      for (int c = col; c <= last; ++c) shown[index(row, c)] = want;
    } else {
      out.append(static_cast<std::size_t>(count), ' ');
      for (int c = col; c <= lastDirty; ++c) shown[index(row, c)] = want;
      st.at = afterSpaces;
    }
    col = next;
  }
}

void Renderer::paintDiff(const Shown& target, Shown& shown, State& st, std::string& out) const {
  for (int row = 1; row <= kRows; ++row) paintRow(row, target, shown, st, out);
}

void Renderer::showNotice(std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  // Word by word into lines that fit the window; the window may be tiny.
  std::vector<std::string> lines(1);
  std::string_view rest = kTooSmallNotice;
  const auto width = static_cast<std::size_t>(std::max(cols_, 1));
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    std::string& line = lines.back();
    if (!line.empty() && codePoints(line) + 1 + codePoints(word) > width) {
      lines.emplace_back();
    }
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  // Lines below the window's last row are dropped; moving there would overwrite the last one
  // shown.
  const std::size_t shownLines = std::min(lines.size(), static_cast<std::size_t>(std::max(rows_, 1)));
  for (std::size_t i = 0; i < shownLines; ++i) {
    std::string line = lines[i];
    while (codePoints(line) > width) {  // a word wider than the window
      do line.pop_back(); while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80);
      if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0) line.pop_back();
    }
    out += cup(static_cast<int>(i) + 1, 1);
    out += line;
  }
  state_ = State{};
  state_.at = Position{static_cast<int>(shownLines), 1, false};
  notice_ = true;
  // The screen no longer holds a frame, so the first one that fits again clears the notice and
  // paints in full.
  valid_ = false;
}

void Renderer::render(const Grid& grid, const Cursor& cursor, std::string& out) {
  if (bell_) {
    out += '\a';
    bell_ = false;
  }
  const bool repaint = !valid_;
  // On a repaint the cursor is hidden even if cursorShown_ is false, since the terminal's real
  // state is unknown.
  if (repaint || (cursorShown_ && !cursor.visible)) {
    out += "\x1b[?25l";  // hidden before anything is drawn
    cursorShown_ = false;
  }
  if (!fits()) {
    if (!notice_) showNotice(out);
    return;
  }

  Shown target;
  // Indexed by background colour, so lookOf must yield 0 to 7 here or kDefault, which is noted
  // apart.
  std::array<int, 8> blankBackgrounds{};
  bool defaultBlanks = false;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Look l = lookOf(grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]);
      target[index(row, col)] = l;
      if (isBlank(l)) {
        if (l.bg == kDefault) {
          defaultBlanks = true;
        } else {
          ++blankBackgrounds[static_cast<std::size_t>(l.bg)];
        }
      }
    }
  }

  if (repaint) {
    // Everything the terminal showed goes, inside the grid and around it.
    out += "\x1b[0m\x1b[H\x1b[2J";
    // Shown cells, pen and cursor must match the cleared screen before the difference is worked
    // out, or cells that are gone would count as still there.
    state_ = State{};
    shown_.fill(Look{});
    valid_ = true;
    notice_ = false;
  }

  // Either paint the differences, or erase the whole screen in the most
  // common background first and paint on that; whichever is shorter.
  std::string diff;
  State diffState = state_;
  Shown diffShown = shown_;
  paintDiff(target, diffShown, diffState, diff);

  const auto common = static_cast<std::int8_t>(
      std::max_element(blankBackgrounds.begin(), blankBackgrounds.end()) - blankBackgrounds.begin());
  const std::int8_t eraseBg = defaultBlanks ? kDefault : common;
  // ESC [ 2 J fills the whole window with the pen's background, so a colour is allowed only where
  // the window is exactly the grid.
  const bool mayEraseAll = (cols_ == kCols && rows_ == kRows) || eraseBg == kDefault;
  if (mayEraseAll && diff.size() > 256) {
    std::string fresh;
    State freshState = state_;
    Look blank;
    blank.bg = eraseBg;
    fresh += penFor(freshState.pen, blank, mode_);
    // This erase leaves the cursor where it is, so the position in freshState still holds.
    fresh += "\x1b[2J";
    Shown freshShown;
    freshShown.fill(blank);
    paintDiff(target, freshShown, freshState, fresh);
    if (fresh.size() < diff.size()) {
      diff = std::move(fresh);
      diffState = freshState;
      diffShown = freshShown;
    }
  }
  // Bytes, state and shown cells are taken over together, from the same attempt; mixing the two
  // would make the next difference wrong.
  out += diff;
  state_ = diffState;
  shown_ = diffShown;

  if (cursor.visible) {
    // Placed after all drawing, which leaves the cursor anywhere. A hidden cursor stays there, and
    // state_ knows where.
    out += bestMove(state_.at, cursor.row, cursor.col);
    state_.at = Position{cursor.row, cursor.col, true};
    if (!cursorShown_) {
      out += "\x1b[?25h";
      cursorShown_ = true;
    }
  }
}

void Renderer::leave(const Cursor& cursor, std::string& out) {
  if (fits() && valid_) {
    out += bestMove(state_.at, cursor.row, cursor.col);
    state_.at = Position{cursor.row, cursor.col, true};
  } else if (notice_) {
    // Below the notice there is no console cursor to return to, so the last row of the window is
    // used.
    out += cup(rows_, 1);
  }
  out += "\x1b[0m";
  // Follows the reset just appended, so that a later frame sends its colours again.
  state_.pen = Pen{};
}

}  // namespace kap::term
