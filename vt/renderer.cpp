#include "vt/renderer.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "vt/modes.hpp"

namespace kap::vt {
namespace {

using Look = Renderer::Look;
using Pen = Renderer::Pen;
using Position = Renderer::Position;

using vt::kCsi;

bool isBlank(const Look& l) { return l.glyph == 32; }

void appendGlyph(std::string& out, std::uint8_t code) {
  const Utf8Glyph& g = kGlyphUtf8[code];
  out.append(g.bytes, g.size);
}

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

void appendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

// ESC [ n letter, with n left out where it is 1 (the default).
int csiLength(int n) { return 3 + (n == 1 ? 0 : digits(n)); }
void appendCsi(std::string& out, int n, char letter) {
  out += kCsi;
  if (n != 1) appendNumber(out, n);
  out += letter;
}

int cupLength(int row, int col) { return 3 + (row != 1 ? digits(row) : 0) + (col != 1 ? 1 + digits(col) : 0); }
void appendCup(std::string& out, int row, int col) {
  out += kCsi;
  if (row != 1) appendNumber(out, row);
  if (col != 1) {
    out += ';';
    appendNumber(out, col);
  }
  out += 'H';
}

// The ways of moving the cursor, as their parts: first to the row, then
// along it.
enum class Vertical : std::uint8_t { None, Down, Up, Lines, RowAbsolute, Cup };
enum class Horizontal : std::uint8_t { None, Right, Left, Back, Return, ColAbsolute, Rewrite };

struct Plan {
  int cost = INT_MAX;
  Vertical v = Vertical::Cup;
  Horizontal h = Horizontal::None;
};

// A cell already shown that can be written again as it is with this pen.
bool rewritable(const Look& l, const Pen& pen) {
  if (!pen.known) return false;
  if (isBlank(l)) return l.bg == pen.bg;
  return l.fg == pen.fg && l.bg == pen.bg && l.blink == pen.blink;
}

// The bytes of writing the shown cells from..to-1 again, or INT_MAX.
int rewriteCost(const Look* shownRow, int from, int to, const Pen& pen) {
  constexpr int kMaxCells = 8;  // past this, any move is shorter
  if (to - from > kMaxCells) return INT_MAX;
  int cost = 0;
  for (int c = from; c < to; ++c) {
    const Look& l = shownRow[c - 1];
    if (!rewritable(l, pen)) return INT_MAX;
    cost += kGlyphUtf8[l.glyph].size;
  }
  return cost;
}

// The best way along one row to column `to`: from a known column, or from
// an unknown one (colKnown false).
void bestHorizontal(bool colKnown, int from, int to, int rewrite, int base, Vertical v, Plan& best) {
  auto consider = [&](int cost, Horizontal h) {
    if (base + cost < best.cost) best = Plan{base + cost, v, h};
  };
  if (colKnown && from == to) {
    consider(0, Horizontal::None);
    return;
  }
  consider(csiLength(to), Horizontal::ColAbsolute);
  consider(1 + (to == 1 ? 0 : csiLength(to - 1)), Horizontal::Return);
  if (!colKnown) return;
  if (to > from) {
    consider(csiLength(to - from), Horizontal::Right);
    if (rewrite != INT_MAX) consider(rewrite, Horizontal::Rewrite);
  } else {
    consider(from - to, Horizontal::Back);  // one BS a column
    consider(csiLength(from - to), Horizontal::Left);
  }
}

Plan planMove(const Position& at, int row, int col, const Look* shownRow, const Pen& pen) {
  Plan best{cupLength(row, col), Vertical::Cup, Horizontal::None};
  if (!at.known) return best;
  if (row == at.row) {
    const int rewrite = at.colKnown && at.col < col ? rewriteCost(shownRow, at.col, col, pen) : INT_MAX;
    bestHorizontal(at.colKnown, at.col, col, rewrite, 0, Vertical::None, best);
    return best;
  }
  const int n = row > at.row ? row - at.row : at.row - row;
  const Vertical relative = row > at.row ? Vertical::Down : Vertical::Up;
  bestHorizontal(at.colKnown, at.col, col, INT_MAX, csiLength(n), relative, best);
  bestHorizontal(at.colKnown, at.col, col, INT_MAX, csiLength(row), Vertical::RowAbsolute, best);
  // CR LF never comes from the last row here (row > at.row), so it never scrolls.
  if (row > at.row && n <= 3) bestHorizontal(true, 1, col, INT_MAX, 2 * n, Vertical::Lines, best);
  return best;
}

void appendMove(std::string& out, const Plan& p, const Position& at, int row, int col, const Look* shownRow) {
  switch (p.v) {
    case Vertical::Cup: appendCup(out, row, col); return;
    case Vertical::None: break;
    case Vertical::Down: appendCsi(out, row - at.row, 'B'); break;
    case Vertical::Up: appendCsi(out, at.row - row, 'A'); break;
    case Vertical::RowAbsolute: appendCsi(out, row, 'd'); break;
    case Vertical::Lines:
      for (int i = at.row; i < row; ++i) out += "\r\n";
      break;
  }
  const int from = p.v == Vertical::Lines ? 1 : at.col;
  switch (p.h) {
    case Horizontal::None: break;
    case Horizontal::Right: appendCsi(out, col - from, 'C'); break;
    case Horizontal::Left: appendCsi(out, from - col, 'D'); break;
    case Horizontal::Back: out.append(static_cast<std::size_t>(from - col), '\b'); break;
    case Horizontal::ColAbsolute: appendCsi(out, col, 'G'); break;
    case Horizontal::Return:
      out += '\r';
      if (col != 1) appendCsi(out, col - 1, 'C');
      break;
    case Horizontal::Rewrite:
      for (int c = from; c < col; ++c) appendGlyph(out, shownRow[c - 1].glyph);
      break;
  }
}

std::string rgbParams(int pcColour) {
  const std::uint32_t rgb = kPalette[static_cast<std::size_t>(pcColour)];
  std::string s = "2;";
  s += std::to_string((rgb >> 16) & 0xFF);
  s += ';';
  s += std::to_string((rgb >> 8) & 0xFF);
  s += ';';
  s += std::to_string(rgb & 0xFF);
  return s;
}

}  // namespace

ColourMode colourModeFor(const char* colorterm, const char* term, const char* noColor) {
  if (noColor != nullptr && noColor[0] != '\0') return ColourMode::None;
  const std::string_view ct = colorterm != nullptr ? colorterm : "";
  const std::string_view tn = term != nullptr ? term : "";
  if (ct == "truecolor" || ct == "24bit" || tn.ends_with("-direct")) return ColourMode::TrueColor;
  if (tn.find("256color") != std::string_view::npos) return ColourMode::Colour256;
  return ColourMode::Ansi16;
}

ColourMode colourModeFromEnvironment() {
  return colourModeFor(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("NO_COLOR"));
}

std::string foregroundParams(int pcColour, ColourMode mode) {
  if (mode == ColourMode::TrueColor) return "38;" + rgbParams(pcColour);
  if (mode == ColourMode::Colour256) return "38;5;" + std::to_string(kNearest256[static_cast<std::size_t>(pcColour)]);
  const int ansi = kAnsiOfPc[static_cast<std::size_t>(pcColour & 7)];
  return std::to_string((pcColour >= 8 ? 90 : 30) + ansi);
}

std::string backgroundParams(int pcColour, ColourMode mode) {
  if (mode == ColourMode::TrueColor) return "48;" + rgbParams(pcColour);
  if (mode == ColourMode::Colour256) return "48;5;" + std::to_string(kNearest256[static_cast<std::size_t>(pcColour)]);
  const int ansi = kAnsiOfPc[static_cast<std::size_t>(pcColour & 7)];
  return std::to_string((pcColour >= 8 ? 100 : 40) + ansi);
}

Renderer::Renderer(ColourMode mode, int termCols, int termRows) : mode_(mode), cols_(termCols), rows_(termRows) {
  for (int c = 0; c < 16; ++c) fgParams_[static_cast<std::size_t>(c)] = foregroundParams(c, mode);
  for (int c = 0; c < 8; ++c) bgParams_[static_cast<std::size_t>(c)] = backgroundParams(c, mode);
  scratch_.reserve(8192);
}

void Renderer::resize(int termCols, int termRows) {
  cols_ = termCols;
  rows_ = termRows;
  invalidate();
}

void Renderer::invalidate() {
  valid_ = false;
  notice_ = false;
  cursorShown_ = CursorShown::Unknown;
}

void Renderer::enter(std::string& out) {
  out += kEnterSequence.view();
  invalidate();
  cursorShown_ = CursorShown::No;
}

Renderer::Look Renderer::lookOf(const Cell& cell) const {
  Look l;
  l.bg = mode_ == ColourMode::None ? kDefault : static_cast<std::int8_t>(backgroundOf(cell.attr));
  if (kCp437Glyph[cell.glyph] == U' ') return l;  // 0, 32 and 255 are all blanks
  l.glyph = cell.glyph;
  l.fg = mode_ == ColourMode::None ? kDefault : static_cast<std::int8_t>(foregroundOf(cell.attr));
  l.blink = blinksOf(cell.attr);
  return l;
}

// The SGR sequence that brings the pen to what a cell needs (a blank needs
// only its background), or nothing: the shorter of a change of the parts
// that differ and a reset followed by what is needed. An unknown pen takes
// the reset.
void Renderer::applyPen(Pen& pen, const Look& need, std::string& out) const {
  const bool blank = isBlank(need);
  const bool fgDiffers = !blank && need.fg != pen.fg;
  const bool bgDiffers = need.bg != pen.bg;
  const bool blinkDiffers = !blank && need.blink != pen.blink;
  if (pen.known && !fgDiffers && !bgDiffers && !blinkDiffers) return;

  auto fg = [this](int c) -> std::string_view {
    if (c == kDefault) return "39";
    return fgParams_[static_cast<std::size_t>(c)];
  };
  auto bg = [this](int c) -> std::string_view {
    if (c == kDefault) return "49";
    return bgParams_[static_cast<std::size_t>(c)];
  };

  // The parameters of each way, to be joined by ';'.
  std::string_view change[3];
  int nChange = 0;
  if (blinkDiffers) change[nChange++] = need.blink ? "5" : "25";
  if (fgDiffers) change[nChange++] = fg(need.fg);
  if (bgDiffers) change[nChange++] = bg(need.bg);
  std::string_view reset[4];
  int nReset = 0;
  reset[nReset++] = "0";
  if (!blank && need.fg != kDefault) reset[nReset++] = fg(need.fg);
  if (need.bg != kDefault) reset[nReset++] = bg(need.bg);
  if (!blank && need.blink) reset[nReset++] = "5";

  auto length = [](const std::string_view* parts, int n) {
    std::size_t len = static_cast<std::size_t>(n - 1);
    for (int i = 0; i < n; ++i) len += parts[i].size();
    return len;
  };
  const bool useReset = !pen.known || length(reset, nReset) < length(change, nChange);
  const std::string_view* parts = useReset ? reset : change;
  const int n = useReset ? nReset : nChange;
  out += kCsi;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ';';
    out += parts[i];
  }
  out += 'm';

  if (useReset) pen = Pen{kDefault, kDefault, false, true};
  if (!blank) {
    pen.fg = need.fg;
    pen.blink = need.blink;
  }
  pen.bg = need.bg;
}

void Renderer::advance(Position& at, int row, int col) const {
  at.row = row;
  at.known = true;
  if (col < cols_) {
    at.col = col + 1;
    at.colKnown = true;
  } else {
    at.colKnown = false;  // the last column: the cursor may stay or sit past it
  }
}

void Renderer::moveTo(State& st, int row, int col, const Look* shownRow, std::string& out) const {
  if (st.at.known && st.at.row == row && st.at.colKnown && st.at.col == col) return;
  const Plan plan = planMove(st.at, row, col, shownRow, st.pen);
  appendMove(out, plan, st.at, row, col, shownRow);
  st.at = Position{row, col, true, true};
}

void Renderer::paintRow(int row, const Look* target, Look* shown, State& st, std::string& out) const {
  auto nextDirty = [&](int from) {
    for (int col = from; col <= kCols; ++col) {
      if (!(target[col - 1] == shown[col - 1])) return col;
    }
    return 0;
  };

  for (int col = nextDirty(1); col != 0;) {
    moveTo(st, row, col, shown, out);
    const Look want = target[col - 1];
    if (!isBlank(want)) {
      // A run of changed glyphs: written one after another.
      applyPen(st.pen, want, out);
      Look colours = want;
      for (;;) {
        appendGlyph(out, target[col - 1].glyph);
        shown[col - 1] = target[col - 1];
        if (col == kCols) break;
        const Look& following = target[col];
        if (isBlank(following) || following == shown[col]) break;
        ++col;
        if (!(following.fg == colours.fg && following.bg == colours.bg && following.blink == colours.blink)) {
          applyPen(st.pen, following, out);
          colours = following;
        }
      }
      advance(st.at, row, col);
      col = nextDirty(col + 1);
      continue;
    }

    // A run of blanks of one background: spaces, or an erase, whichever
    // costs less together with the move to the next change.
    int end = col;
    while (end < kCols && target[end] == want) ++end;
    int lastDirty = col;
    for (int c = col + 1; c <= end; ++c) {
      if (!(target[c - 1] == shown[c - 1])) lastDirty = c;
    }
    const int next = lastDirty < kCols ? nextDirty(lastDirty + 1) : 0;
    const int count = lastDirty - col + 1;
    // Erasing to the line end fills the terminal's row: only where that is
    // the grid's row, or blank in the terminal's own colour anyway.
    const bool toLineEnd = end == kCols && (cols_ == kCols || want.bg == kDefault);

    applyPen(st.pen, want, out);
    Position afterSpaces = st.at;
    advance(afterSpaces, row, lastDirty);
    auto moveCost = [&](const Position& from) { return next != 0 ? planMove(from, row, next, shown, st.pen).cost : 0; };
    const int spacesCost = count + moveCost(afterSpaces);
    const int eraseCost = (toLineEnd ? 3 : csiLength(count)) + moveCost(st.at);
    if (eraseCost < spacesCost) {
      if (toLineEnd) {
        out += vt::kEraseToLineEnd;
      } else {
        appendCsi(out, count, 'X');
      }
      std::fill(shown + col - 1, shown + (toLineEnd ? kCols : lastDirty), want);
    } else {
      out.append(static_cast<std::size_t>(count), ' ');
      std::fill(shown + col - 1, shown + lastDirty, want);
      st.at = afterSpaces;
    }
    col = next;
  }
}

void Renderer::paintDiff(const Shown& target, Shown& shown, State& st, std::string& out) const {
  for (int row = 1; row <= paintedRows(); ++row) {
    const std::size_t first = static_cast<std::size_t>((row - 1) * kCols);
    if (std::equal(target.begin() + static_cast<std::ptrdiff_t>(first),
                   target.begin() + static_cast<std::ptrdiff_t>(first + kCols),
                   shown.begin() + static_cast<std::ptrdiff_t>(first))) {
      continue;
    }
    paintRow(row, target.data() + first, shown.data() + first, st, out);
  }
}

void Renderer::hideCursor(std::string& out) {
  if (cursorShown_ != CursorShown::No) out += vt::kCursorHidden;
  cursorShown_ = CursorShown::No;
}

void Renderer::showNotice(std::string& out) {
  out += vt::kSgrReset;
  out += vt::kCursorHome;
  out += vt::kEraseScreen;
  const std::vector<std::string> lines = host::wrapNotice(host::kTooSmallNotice, cols_, rows_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    appendCup(out, static_cast<int>(i) + 1, 1);
    out += lines[i];
  }
  state_ = State{};
  state_.pen = Pen{kDefault, kDefault, false, true};
  notice_ = true;
  valid_ = false;
}

void Renderer::render(const Grid& grid, const Cursor& cursor, std::string& out) {
  if (bell_) {
    out += '\a';
    bell_ = false;
  }
  if (!fits()) {
    if (!notice_) {
      hideCursor(out);
      showNotice(out);
    }
    return;
  }
  // Hidden before anything is drawn on a repaint, and whenever the
  // console hides it.
  if (!valid_ || !cursor.visible) hideCursor(out);

  std::array<int, 8> blankBackgrounds{};
  bool defaultBlanks = false;
  std::size_t glyphBytes = 0;  // of every glyph that is not a blank
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const Look l = lookOf(grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
      target_[static_cast<std::size_t>(row * kCols + col)] = l;
      if (!isBlank(l)) {
        glyphBytes += kGlyphUtf8[l.glyph].size;
      } else if (l.bg == kDefault) {
        defaultBlanks = true;
      } else {
        ++blankBackgrounds[static_cast<std::size_t>(l.bg)];
      }
    }
  }
  // A terminal that draws the cursor in its cell's colours (xterm with a
  // light background, urxvt, mlterm) would show it in whatever foreground
  // that blank cell last had: while the cursor is visible, its cell is
  // written as a space in the console's colours for it (code 0, which shows
  // as a space, keeps it apart from a blank) instead of being erased.
  if (cursor.visible && mode_ != ColourMode::None) {
    const auto r = static_cast<std::size_t>(cursor.row - 1);
    const auto c = static_cast<std::size_t>(cursor.col - 1);
    Look& under = target_[r * kCols + c];
    if (isBlank(under)) {
      under.glyph = 0;
      under.fg = static_cast<std::int8_t>(foregroundOf(grid[r][c].attr));
      glyphBytes += kGlyphUtf8[0].size;
    }
  }
  // The background to erase the whole screen in: the most common one of
  // the blanks, where the terminal is just the grid; otherwise the
  // terminal's own, since everything outside the grid stays blank.
  const auto common = static_cast<std::int8_t>(std::max_element(blankBackgrounds.begin(), blankBackgrounds.end()) -
                                               blankBackgrounds.begin());
  const bool exact = cols_ == kCols && rows_ <= kRows;
  const std::int8_t eraseBg = defaultBlanks || !exact ? kDefault : common;
  Look erased;
  erased.bg = eraseBg;

  if (!valid_) {
    // Whatever the terminal showed goes, inside the grid and around it.
    state_ = State{};
    applyPen(state_.pen, erased, out);
    out += vt::kEraseScreen;
    shown_.fill(erased);
    valid_ = true;
    notice_ = false;
    paintDiff(target_, shown_, state_, out);
  } else {
    // Either paint the differences, or erase the whole screen first and
    // paint on that; whichever is shorter.
    const std::size_t start = out.size();
    State diffState = state_;
    paintDiff(target_, shown_, diffState, out);
    const std::size_t diffSize = out.size() - start;
    // Painting on an erased screen writes at least every glyph: only worth
    // trying when the differences cost more than that.
    if (diffSize > glyphBytes + 4) {
      scratch_.clear();
      State freshState = state_;
      applyPen(freshState.pen, erased, scratch_);
      scratch_ += vt::kEraseScreen;
      scratchShown_.fill(erased);
      paintDiff(target_, scratchShown_, freshState, scratch_);
      if (scratch_.size() < diffSize) {
        out.resize(start);
        out += scratch_;
        diffState = freshState;
      }
    }
    state_ = diffState;
    shown_ = target_;
  }

  // The terminal's cursor follows the console's, shown or not, so that it
  // stands where the console's does whenever the terminal is looked at.
  moveTo(state_, cursor.row, cursor.col, shown_.data() + (cursor.row - 1) * kCols, out);
  if (cursor.visible) {
    if (cursorShown_ != CursorShown::Yes) {
      out += vt::kCursorShown;
      cursorShown_ = CursorShown::Yes;
    }
  }
}

void Renderer::leave(const Cursor& cursor, std::string& out) {
  if (fits() && valid_) {
    moveTo(state_, cursor.row, cursor.col, shown_.data() + (cursor.row - 1) * kCols, out);
  } else if (notice_) {
    appendCup(out, rows_, 1);
  }
  out += vt::kSgrReset;
  state_.pen = Pen{kDefault, kDefault, false, true};
}

}  // namespace kap::vt
