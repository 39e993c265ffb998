/*
 * Holds the colour-code tables for tantalum, ceramic and plastic film capacitors as fixed text
 * rows, and shows each on a screen of its own. The three screens share one pattern: title, headers
 * between rules, rows, a closing rule, then a prompt and a wait for a key. Colours are set as the
 * drawing goes along and stay in force until the next setColor, so the order of the calls decides
 * what each part looks like.
 */
#include <array>
#include <cstddef>
#include <cstdint>

#include "capacitors/capacitors.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/text_row.hpp"

namespace kap {
namespace {

// The CP437 code itself, passed to bar as a number rather than as text.
constexpr std::uint8_t kRule = 196;  // ─

// The columns are padded with spaces; trailing spaces belong to the texts.

constexpr std::array<TextRow, 2> kTantalumHeaders = {{
    "STIP       │A                  │B                   │C"_cp,
    "KLEUR      │Cyferwaarde µF     │Vermenigvuldiger    │Spanning V"_cp,
}};

// Read across the columns: A gives the value in µF, B multiplies it, C is the voltage. Bruin,
// rood, geel is 1,2 x 100 = 120 µF at 16 V. A dash means the colour has no meaning in that column,
// and decimals use the Dutch comma. Keep the padding when editing, or the column lines no longer
// meet those of the headers.
constexpr std::array<TextRow, 12> kTantalumRows = {{
    "zwart      │ 1                 │ 1                  │ 2,5"_cp,
    "bruin      │ 1,2               │ 10                 │ 4"_cp,
    "rood       │ 1,5               │ 100                │ 6,3"_cp,
    "oranje     │ 1,8               │ 1000               │ 10"_cp,
    "geel       │ 2,2               │ -                  │ 16"_cp,
    "groen      │ 2,7               │ -                  │ 25"_cp,
    "blauw      │ 3,3               │ -                  │ 40 "_cp,
    "violet     │ 3,9               │ -                  │ 63  "_cp,
    "grijs      │ 4,7               │ -                  │ 1    "_cp,
    "wit        │ 5,6               │ -                  │ 1,6   "_cp,
    "zilver     │ 6,8               │ 0,01               │ -    "_cp,
    "goud       │ 8,2               │ 0,1                │ -     "_cp,
}};

constexpr auto kCeramicHeader = "KLEUR      │Cyfer 1 │Cyfer 2 │vermenigvuldiger │Tolerantie            "_cp;

// Two digits, then the multiplier: geel, violet, rood gives 47 x 100 = 4700. An empty tolerance
// means that the table gives none for that colour.
constexpr std::array<TextRow, 10> kCeramicRows = {{
    "zwart      │ -      │ 0      │ 1               │+/- 20%   "_cp,
    "bruin      │ 1      │ 1      │ 10              │+/- 1%    "_cp,
    "rood       │ 2      │ 2      │ 100             │+/- 2%    "_cp,
    "oranje     │ 3      │ 3      │ 1000            │+/- 3%    "_cp,
    "geel       │ 4      │ 4      │ 10000           │          "_cp,
    "groen      │ 5      │ 5      │ 100000          │+/- 5%    "_cp,
    "blauw      │ 6      │ 6      │ -               │          "_cp,
    "violet     │ 7      │ 7      │ -               │          "_cp,
    "grijs      │ 8      │ 8      │ 0,01            │          "_cp,
    "wit        │ 9      │ 9      │ 0,1             │+/- 10%   "_cp,
}};

// The first header numbers the rings, the second names what each one means; both use the column
// widths of the rows below.
constexpr std::array<TextRow, 2> kPlasticFilmHeaders = {{
    "Ring:      │   1    │   2    │    3            │   4      │  5"_cp,
    "KLEUR      │Cyfer   │Cyfer   │vermenigvuldiger │Toler.    │Spann.        "_cp,
}};

// Rings 1 to 5; the voltage column is filled for four colours only.
constexpr std::array<TextRow, 10> kPlasticFilmRows = {{
    "zwart      │ -      │ 0      │ 1               │+/- 20%   │125  "_cp,
    "bruin      │ 1      │ 1      │ 10              │          │  "_cp,
    "rood       │ 2      │ 2      │ 100             │          │250"_cp,
    "oranje     │ 3      │ 3      │ 1000            │          │"_cp,
    "geel       │ 4      │ 4      │ 10000           │          │400"_cp,
    "groen      │ 5      │ 5      │ 100000          │          │"_cp,
    "blauw      │ 6      │ 6      │ -               │          │630"_cp,
    "violet     │ 7      │ 7      │ -               │          │"_cp,
    "grijs      │ 8      │ 8      │ -               │          │"_cp,
    "wit        │ 9      │ 9      │ -               │+/- 10%   │      "_cp,
}};

}  // namespace

// Each table starts in the table menu's light green. A text written after a
// rule does not fit behind its 75 glyphs and starts on the next row; the two
// spaces after the last rule do fit and stay on the rule's row.

void showTantalumColourCodes() {
  // The title takes the colour in force on entry, as no setColor comes before it.
  clearScreen();
  printText(" Kleurcodetabel tantaal condensatoren");
  endLine();
  printText("  ");
  endLine();
  setColor(14);
  bar(kRule);
  printText(kTantalumHeaders[0]);
  endLine();
  bar(kRule);
  printText(kTantalumHeaders[1]);
  endLine();
  bar(kRule);
  // Set after the last header rule, so that rule is still yellow and the rows, with the rule that
  // closes them, are light green.
  setColor(10);
  printRows(kTantalumRows);
  bar(kRule);
  setColor(12);
  // These spaces end on the row of the rule, so the endLine after them puts the prompt directly
  // beneath it.
  printText("  ");
  endLine();
  printText("druk toets.....");
  endLine();
  waitKey();
  // Undoes the red of the prompt, so that the next screen does not inherit it.
  setColor(10);
}

void showCeramicColourCodes() {
  clearScreen();
  printText(" Kleurcodetabel keramische condensatoren");
  endLine();
  printText("  ");
  endLine();
  setColor(14);
  bar(kRule);
  // A single header row, so this table has one rule fewer than the other two.
  printText(kCeramicHeader);
  endLine();
  bar(kRule);
  setColor(10);
  printRows(kCeramicRows);
  bar(kRule);
  setColor(12);
  printText("  ");
  endLine();
  printText("druk toets.....");
  endLine();
  // The key that ends this wait is picked up by the readKey at the start of the table menu's
  // drawing.
  waitKey();
  setColor(10);
}

// Only the first rule is yellow; the headers are light green.
void showPlasticFilmColourCodes() {
  clearScreen();
  printText(" Kleurcodetabel kunststof condensatoren");
  endLine();
  printText("  ");
  endLine();
  setColor(14);
  bar(kRule);
  // Set this early, it holds for headers, rules and rows alike, so no second call is needed before
  // the rows.
  setColor(10);
  printText(kPlasticFilmHeaders[0]);
  endLine();
  bar(kRule);
  printText(kPlasticFilmHeaders[1]);
  endLine();
  bar(kRule);
  printRows(kPlasticFilmRows);
  bar(kRule);
  setColor(12);
  printText("  ");
  endLine();
  printText("druk toets.....");
  endLine();
  waitKey();
  setColor(10);
}

}  // namespace kap
