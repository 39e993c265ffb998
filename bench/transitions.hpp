// Output bytes per screen transition: what the renderer writes for each
// frame of the walk, against the cell bound of the same change and against
// a full repaint.
//
// The cell bound of a transition is what a renderer without erase sequences
// cannot go below: the UTF-8 bytes of every cell whose visible look changes
// (a blank shows only its background, except under the visible cursor,
// which shows its foreground too), the shortest cursor-position
// sequence (CUP) for each run of changed cells in a row, and one shortest
// SGR sequence for each change of colour between consecutive changed cells.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/walk.hpp"
#include "vt/renderer.hpp"

namespace kap::bench {

struct Transition {
  std::string label;
  int changedCells = 0;
  int runs = 0;
  std::size_t cellBound = 0;
  std::size_t written = 0;      // by the renderer, diffing against the previous frame
  std::size_t fullRepaint = 0;  // by a renderer that repaints this frame from nothing
  double ratio() const { return cellBound == 0 ? 0.0 : static_cast<double>(written) / static_cast<double>(cellBound); }
  // A transition that changes most of the screen.
  bool big() const { return changedCells * 2 > kRows * kCols; }
  // 0 bytes where nothing changes, at most 0.85 of the cell bound where most
  // of the screen changes, at most the cell bound elsewhere.
  bool meetsGoal() const {
    if (changedCells == 0) return written == 0;
    return ratio() <= (big() ? 0.85 : 1.0);
  }
};

// Every transition of the frames, the first one from the terminal as found
// (a full repaint).
std::vector<Transition> measureTransitions(const std::vector<Frame>& frames, vt::ColourMode mode);

// The table, one row per transition, with the totals and the goals.
std::string transitionTable(const std::vector<Transition>& ts, vt::ColourMode mode);

}  // namespace kap::bench
