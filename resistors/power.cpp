#include <array>

#include "console/arith.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/number_format.hpp"
#include "console/number_input.hpp"
#include "console/text_row.hpp"
#include "resistors/resistors.hpp"

namespace kap {
namespace {

// The resistor in a closed loop, the source in the lower wire.
constexpr std::array<TextRow, 6> kCircuit = {{
    "                   ┌─────────────┐     "_cp,
    "               ┌───┤  R          ├───┐ "_cp,
    "               │   └─────────────┘   │ "_cp,
    "               │         U       I   │ "_cp,
    "               └──────  ≈/=   ───────┘"_cp,
    "           "_cp,
}};

}  // namespace

// The current through one resistor and the power it dissipates. The power
// comes from the stored current, and is computed only once the current and
// the label of the power are on the screen.
void showResistorPower() {
  setColor(12, 0);
  clearScreen();
  printRows(kCircuit);
  setColor(10);
  const float R = inputNumber("wat is de waarde v/d weerstand in Ω ? "_cp);
  const float U = inputNumber("wat is de spanning over de weerstand in Volt ? ");
  const float I = store(Wide{U} / R);
  endLine();
  printText(" De stroom door de weerstand is ");
  printNumber(I);
  printText(" Ampere");
  endLine();
  printText("Het vermogen dat wordt ontwikkeld in de weerstand");
  endLine();
  const float P = store(Wide{R} * (Wide{I} * I));
  printText("is ");
  printNumber(P);
  printText(" Watt");
  endLine();
  printText("  ");
  endLine();
  printText("  ");
  endLine();
  printText(" Druk een toets.......");
  endLine();
  waitKey();
}

}  // namespace kap
