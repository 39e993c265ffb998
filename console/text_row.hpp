// One line of a fixed drawing or table, kept with its exact length, so that
// lines of different lengths can stand in one array:
//
//   constexpr std::array<TextRow, 2> kRows = {{"bruin │ 1"_cp, "rood │ 2  "_cp}};
//   printRows(kRows);
#pragma once

#include <cstddef>

#include "console/console.hpp"
#include "console/cp437.hpp"

namespace kap {

class TextRow {
 public:
  template <std::size_t N>
  consteval TextRow(const Cp437Text<N>& t) : length_(N) {  // NOLINT: implicit by design
    static_assert(N <= kCapacity, "a line of a drawing or table is at most one screen row");
    for (std::size_t k = 0; k < N; ++k) codes_[k] = t.codes[k];
  }
  constexpr operator ScreenText() const { return ScreenText::codes({codes_, length_}); }  // NOLINT

 private:
  static constexpr std::size_t kCapacity = kCols;
  char codes_[kCapacity]{};
  std::size_t length_;
};

// Each row of a drawing or table on a line of its own: the row, then a
// line end.
template <class Rows>
void printRows(const Rows& rows) {
  for (const auto& row : rows) {
    printText(row);
    endLine();
  }
}

}  // namespace kap
