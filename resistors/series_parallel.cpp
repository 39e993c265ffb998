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

// R1 and R2 one after the other, the source U under them.
constexpr std::array kSeriesCircuit = {
    "                ┌──────┐      ┌──────┐     "_cp, "             ┌──┤ R1   ├──────┤ R2   ├──┐  "_cp,
    "             │  └──────┘      └──────┘  │  "_cp, "             │    UR1           UR2     │  "_cp,
    "             │                          │  "_cp, "             └──────────╟───────────────┘  "_cp,
    "                       U                   "_cp,
};

// R1 above R2 between the same two wires, the source U under them.
constexpr std::array kParallelCircuit = {
    "                 ┌────────┐      "_cp, "              ┌──┤  R1    ├──┐   "_cp,
    "           ┌──┤  └────────┘  ├─┐ "_cp, "           │  │  ┌────────┐  │ │ "_cp,
    "           │  └──┤  R2    ├──┘ │ "_cp, "           │     └────────┘    │ "_cp,
    "           └────────╫──────────┘ "_cp, "                   U             "_cp,
};

}  // namespace

// Everything is computed before the first result line, so a failure
// (R2 = -R1 gives a total of 0) leaves no result on the screen.
void showSeriesResistors() {
  setColor(12, 0);
  clearScreen();
  printRows(kSeriesCircuit);
  printText("  ");
  endLine();
  printText("  ");
  endLine();
  setColor(10, 0);
  const float R1 = inputNumber("Waarde weerstand R1 ? ");
  const float R2 = inputNumber("Waarde weerstand R2 ? ");
  const float U = inputNumber("Spanning U ? ");
  const float Rt = store(Wide{R2} + R1);
  const float I = store(Wide{U} / Rt);
  const float U2 = store(Wide{R2} * I);
  const float U1 = store(Wide{R1} * I);
  const float P1 = store(Wide{R1} * (Wide{I} * I));
  const float P2 = store(Wide{R2} * (Wide{I} * I));
  endLine();
  printText("De totale weerstand is: ");
  printNumber(Rt);
  printText("Ω"_cp);
  endLine();
  printText("De totale stroom is: ");
  printNumber(I);
  printText(" Ampére"_cp);
  endLine();
  printText("De spanning over R1 is: ");
  printNumber(U1);
  printText(" Volt");
  endLine();
  printText("De spanning over R2 is: ");
  printNumber(U2);
  printText(" Volt");
  endLine();
  printText("Vermogensdissipatie in R1 is: ");
  printNumber(P1);
  printText(" Watt");
  endLine();
  printText("vermogensdissipatie in R2 is: ");
  printNumber(P2);
  printText(" Watt");
  endLine();
  endLine();
  printText("Druk een toets....");
  endLine();
  waitKey();
}

// The total resistance comes from the sum of the two conductances, which is
// stored once; a zero resistance, or R2 = -R1, fails before any result line.
void showParallelResistors() {
  setColor(12, 0);
  clearScreen();
  printRows(kParallelCircuit);
  printText(" ");
  endLine();
  setColor(10);
  const float U = inputNumber("Wat is de spanning over de schakeling ? ");
  const float R1 = inputNumber("wat is de waarde van R1 ? ");
  const float R2 = inputNumber("wat is de waarde van R2 ? ");
  const float G = store(1.0_wide / R2 + 1.0_wide / R1);
  const float Rt = store(1.0_wide / G);
  const float I = store(Wide{U} / Rt);
  const float I1 = store(Wide{U} / R1);
  const float I2 = store(Wide{U} / R2);
  const float P1 = store(Wide{R1} * (Wide{I1} * I1));
  const float P2 = store(Wide{R2} * (Wide{I2} * I2));
  endLine();
  printText("Totale weerstand is: ");
  printNumber(Rt);
  printText(" Ω"_cp);
  endLine();
  printText("totale stroom is: ");
  printNumber(I);
  printText(" Ampère"_cp);
  endLine();
  printText("stroom door R1 is: ");
  printNumber(I1);
  printText(" Ampère"_cp);
  endLine();
  printText("stroom door R2 is: ");
  printNumber(I2);
  printText(" Ampère"_cp);
  endLine();
  printText("Vermogensdissipatie R1 is: ");
  printNumber(P1);
  printText(" Watt");
  endLine();
  printText("Vermogensdissipatie R2 is: ");
  printNumber(P2);
  printText(" Watt");
  endLine();
  endLine();
  printText("Druk toets.....");
  endLine();
  waitKey();
}

}  // namespace kap
