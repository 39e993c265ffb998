#include <array>
#include <cstdint>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/text_row.hpp"
#include "resistors/resistors.hpp"

namespace kap {
namespace {

constexpr std::uint8_t kRule = 196;  // ─

// Colour name in 11 characters, digit value in 19, multiplier in 20, then
// the tolerance; the columns are separated by │.
constexpr auto kHeader = "KLEUR      │band 1 & 2 (& 3 )  │Vermenigvuldiger    │Tolerantie"_cp;

constexpr std::array<TextRow, 12> kTableRows = {{
    "zwart      │ 0                 │ 1                  │ -  "_cp,
    "bruin      │ 1                 │ 10                 │ -"_cp,
    "rood       │ 2                 │ 100                │ -  "_cp,
    "oranje     │ 3                 │ 1k                 │ - "_cp,
    "geel       │ 4                 │ 10k                │ - "_cp,
    "groen      │ 5                 │ 100k               │ - "_cp,
    "blauw      │ 6                 │ 1M                 │ -  "_cp,
    "violet     │ 7                 │ 10M                │ -   "_cp,
    "grijs      │ 8                 │ 100M               │ -    "_cp,
    "wit        │ 9                 │ 1G                 │ -     "_cp,
    "goud       │ - -               │ 0,1                │ 5%   "_cp,
    "zilver     │ - -               │ 0,01               │ 10%   "_cp,
}};

}  // namespace

// The title is drawn in the colours of the menu that called it; the table
// leaves light red behind, so the resistor menu's next pass is light red.
// Each text after a rule starts on the next row because it does not fit
// behind the rule's 75 glyphs.
void showResistorColourCodes() {
  clearScreen();
  printText(" Kleurcodetabel weerstanden");
  endLine();
  printText("  ");
  endLine();
  setColor(14);
  bar(kRule);
  setColor(13);
  printText(kHeader);
  endLine();
  bar(kRule);
  printRows(kTableRows);
  setColor(14);
  bar(kRule);
  setColor(12);
  printText("Bij metaalfilm weerstanden moet men de eerste 3 banden voor de");
  endLine();
  printText("cijferwaarde nemen en is de vijfde band de tolerantie,bij koolfilmweerstanden");
  endLine();
  printText("Is de vierde band de tolerantie !");
  endLine();
  printText("  ");
  endLine();
  printText("                 Druk toets.....");
  endLine();
  waitKey();
}

}  // namespace kap
