/*
 * Replays frames through one renderer and reckons beside it the bytes that the same changes need
 * at least. For each frame, measureTransitions turns cells into Looks, compares them with those of
 * the frame before, and adds cursor, colour and glyph bytes for the changed ones. The shown Looks,
 * the pen and the renderer carry over from frame to frame, so the frames have to come in the order
 * they were displayed. transitionTable then formats the results and sums them up.
 */
#include "bench/transitions.hpp"

#include <cstdio>

#include "console/cp437.hpp"

namespace kap::bench {
namespace {

// What can be seen of a cell.
struct Look {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // -1: the terminal's own colour
  bool blink = false;
  bool cursorCell = false;  // under the visible cursor: shown in its foreground too
  bool blank() const { return ch == U' ' && !cursorCell; }
  // Compares every field, so a blank that gains or loses the visible cursor counts as changed even
  // if its background stays.
  friend bool operator==(const Look&, const Look&) = default;
};

// The blank test comes before the foreground and blink are filled in: two blanks that differ only
// in those compare equal and cost nothing. Without colour both colours stay -1, but blink still
// counts.
Look lookOf(const Cell& c, vt::ColourMode mode) {
  Look l;
  l.ch = kCp437Glyph[c.glyph];
  if (mode != vt::ColourMode::None) l.bg = backgroundOf(c.attr);
  if (l.blank()) return l;
  if (mode != vt::ColourMode::None) l.fg = foregroundOf(c.attr);
  l.blink = blinksOf(c.attr);
  return l;
}

// Three bytes suffice for the CP437 glyphs, which all lie below U+10000.
std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

// Right for 1 to 99.
std::size_t digits(int n) { return n >= 10 ? 2 : 1; }

// ESC [ row ; col H with the ones left out.
std::size_t cupLength(int row, int col) { return 3 + (row != 1 ? digits(row) : 0) + (col != 1 ? 1 + digits(col) : 0); }

// The colours and blink last set on the modelled terminal, updated by sgrLength as it counts.
struct Pen {
  int fg = -1, bg = -1;
  bool blink = false;
};

// The shortest single SGR sequence that gives the pen what the cell needs:
// only the parts that differ, or a reset with everything the cell needs.
std::size_t sgrLength(Pen& pen, const Look& need, vt::ColourMode mode) {
  // Going back to the terminal's own colour takes the two-digit parameter 39, or 49 for the
  // background.
  auto fgLen = [mode](int fg) { return fg < 0 ? 2 : vt::foregroundParams(fg, mode).size(); };
  auto bgLen = [mode](int bg) { return bg < 0 ? 2 : vt::backgroundParams(bg, mode).size(); };
  const bool fgDiffers = !need.blank() && need.fg != pen.fg;
  const bool bgDiffers = need.bg != pen.bg;
  const bool blinkDiffers = !need.blank() && need.blink != pen.blink;
  if (!fgDiffers && !bgDiffers && !blinkDiffers) return 0;
  std::size_t change = 0;
  int parts = 0;
  auto add = [&](std::size_t& total, int& n, std::size_t len) {
    total += len;
    ++n;
  };
  if (fgDiffers) add(change, parts, fgLen(need.fg));
  if (bgDiffers) add(change, parts, bgLen(need.bg));
  if (blinkDiffers) add(change, parts, need.blink ? 1 : 2);
  // One semicolon between neighbouring parts; the early return above guarantees at least one part,
  // so this cannot go below zero.
  change += static_cast<std::size_t>(parts - 1);
  std::size_t reset = 0;  // "0", or nothing at all in "ESC[m"
  int resetParts = 0;
  if (!need.blank() && need.fg >= 0) add(reset, resetParts, fgLen(need.fg));
  if (need.bg >= 0) add(reset, resetParts, bgLen(need.bg));
  if (!need.blank() && need.blink) add(reset, resetParts, 1);
  reset += resetParts == 0 ? 0 : static_cast<std::size_t>(resetParts) + 1;  // "0;" + parts joined
  // A reset also clears what the cell does not ask for, so the pen restarts from its defaults; on
  // a tie the pen keeps its other attributes. Ending a blink without colours costs 2 as a change
  // ("25") but 0 as a reset, giving the 3 bytes of "ESC[m". With two-byte colours that both differ
  // and no blink, the change is 2+2+1 = 5 against a reset of 7, giving 8 bytes.
  if (reset < change) pen = Pen{};
  if (!need.blank()) {
    pen.fg = need.fg;
    pen.blink = need.blink;
  }
  pen.bg = need.bg;
  return 3 + std::min(change, reset);
}

}  // namespace

std::vector<Transition> measureTransitions(const std::vector<Frame>& frames, vt::ColourMode mode) {
  std::vector<Transition> out;
  vt::Renderer renderer(mode);
  std::string bytes;
  Pen pen;
  std::vector<Look> shown(static_cast<std::size_t>(kRows * kCols));  // the terminal as found: unknown
  // While false, every cell counts as changed, whatever the default Looks in shown say; this makes
  // the first frame a full paint.
  bool known = false;
  for (const Frame& f : frames) {
    Transition t;
    t.label = f.label;
    for (int r = 0; r < kRows; ++r) {
      bool inRun = false;
      for (int c = 0; c < kCols; ++c) {
        const Cell& cell = f.grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        Look want = lookOf(cell, mode);
        // A terminal that draws the cursor in its cell's colours shows the
        // foreground of a blank under the visible cursor.
        if (f.cursor.visible && f.cursor.row == r + 1 && f.cursor.col == c + 1 && want.blank() &&
            mode != vt::ColourMode::None) {
          want.cursorCell = true;
          want.fg = foregroundOf(cell.attr);
        }
        Look& was = shown[static_cast<std::size_t>(r * kCols + c)];
        const bool changed = !known || !(was == want);
        if (!changed) {
          inRun = false;
          continue;
        }
        ++t.changedCells;
        if (!inRun) {
          ++t.runs;
          // Only the first cell of a run pays for positioning, since writing a glyph moves the
          // cursor on. Row 12, column 40 costs 8 bytes; row 12, column 1 costs 5.
          t.cellBound += cupLength(r + 1, c + 1);
          inRun = true;
        }
        t.cellBound += sgrLength(pen, want, mode) + utf8Length(want.ch);
        was = want;
      }
    }
    known = true;
    bytes.clear();
    renderer.render(f.grid, f.cursor, bytes);
    t.written = bytes.size();
    // A new renderer has no previous frame to diff against, and using it leaves the state of the
    // long-lived one alone.
    vt::Renderer fresh(mode);
    t.fullRepaint = fresh.render(f.grid, f.cursor).size();
    out.push_back(t);
  }
  return out;
}

std::string transitionTable(const std::vector<Transition>& ts, vt::ColourMode mode) {
  std::string s;
  char line[256];
  const char* modeName = mode == vt::ColourMode::TrueColor   ? "24-bit colour"
                         : mode == vt::ColourMode::Colour256 ? "256 colours"
                         : mode == vt::ColourMode::Ansi16    ? "16 ANSI colours"
                                                             : "NO_COLOR";
  std::snprintf(line, sizeof line, "\nOutput bytes per transition of the walk (%s)\n", modeName);
  s += line;
  std::snprintf(line, sizeof line, "%4s  %-36s %7s %5s %7s %7s %6s %7s  %s\n", "#", "key led to", "changed", "runs",
                "bound", "written", "ratio", "repaint", "goal");
  s += line;
  std::size_t bound = 0, written = 0, repaint = 0;
  int misses = 0, big = 0, unchanged = 0;
  double highest = 0.0;
  std::size_t highestAt = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const Transition& t = ts[i];
    // Repeats the limits of Transition::meetsGoal as text; change both together.
    const char* goal = t.changedCells == 0 ? "= 0" : t.big() ? "<= 0.85" : "<= 1.0";
    const bool met = t.meetsGoal();
    if (!met) ++misses;
    big += t.big() ? 1 : 0;
    unchanged += t.changedCells == 0 ? 1 : 0;
    // Strictly greater, so the first of equal ratios is the one named below the table.
    if (t.ratio() > highest) {
      highest = t.ratio();
      highestAt = i;
    }
    std::snprintf(line, sizeof line, "%4zu  %-36.36s %7d %5d %7zu %7zu %6.3f %7zu  %s%s\n", i, t.label.c_str(),
                  t.changedCells, t.runs, t.cellBound, t.written, t.ratio(), t.fullRepaint, goal,
                  met ? "" : "  MISSED");
    s += line;
    bound += t.cellBound;
    written += t.written;
    repaint += t.fullRepaint;
  }
  // The ratio of the sums, not the mean of the ratios: 50 of 100 bytes and 10 of 10 give 60/110 =
  // 0.545, not 0.75.
  std::snprintf(line, sizeof line, "      %-36s %7s %5s %7zu %7zu %6.3f %7zu\n", "total", "", "", bound, written,
                bound == 0 ? 0.0 : static_cast<double>(written) / static_cast<double>(bound), repaint);
  s += line;
  std::snprintf(line, sizeof line,
                "%zu transitions: %d changing most of the screen, %d changing nothing; highest ratio %.3f (#%zu); "
                "%d missing their goal\n",
                ts.size(), big, unchanged, highest, highestAt, misses);
  s += line;
  return s;
}

}  // namespace kap::bench
