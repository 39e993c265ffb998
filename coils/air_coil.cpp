#include <array>

#include "coils/coils.hpp"
#include "console/arith.hpp"
#include "console/console.hpp"
#include "console/number_format.hpp"
#include "console/number_input.hpp"
#include "console/text_row.hpp"

namespace kap {
namespace {

// The coil: a winding between two leads, with its symbol under the first turn.
constexpr std::array kCoil = {
    "               ────╢║║║║║║║║║║╟───"_cp,
    "                    L             "_cp,
};

}  // namespace

// The self-inductance in microhenry of a coil without a core, from its
// length and winding diameter in centimetres and its number of turns:
// L = N² D² / ((3 l + D) 36).
void showAirCoilInductance() {
  clearScreen();  // in the coil menu's light green on black
  setColor(12);
  printRows(kCoil);
  printText("  ");
  endLine();
  setColor(10);
  printText("De inductie van een luchtspoel met als eenheid µH word bepaalt door"_cp);
  endLine();
  printText("de lengte van de spoel in cm");
  endLine();
  printText("de diameter van de spoel in cm");
  endLine();
  printText("het totaal aantal windingen");
  endLine();
  printText("Dit programma berekent met bovenstaande door u in te geven");
  endLine();
  printText("waarden de zelfinduktie");
  endLine();
  endLine();
  const float l = inputNumber("Lengte v/d spoel in cm: ");
  const float d = inputNumber("Wikkeldiameter in cm: ");
  const float n = inputNumber("Totaal aantal windingen: ");
  // One statement: the divisor first, then the two squares and their
  // product, then the quotient. A zero divisor (l and D both 0, or D = -3 l)
  // or a quotient beyond the 32-bit range fails here, before the result line.
  const Wide divisor = (Wide{l} * 3.0_wide + d) * 36.0_wide;
  const Wide dividend = (Wide{n} * n) * (Wide{d} * d);
  const float inductance = store(dividend / divisor);
  endLine();
  printText("Zelfinductie is ");
  printNumber(inductance);
  printText(" µH"_cp);
  endLine();
  setColor(12);
  printText("  ");
  endLine();
  printText("Druk een toets......");
  endLine();
  waitKey();  // the key stays pending for the coil menu to discard
  setColor(10);
}

}  // namespace kap
