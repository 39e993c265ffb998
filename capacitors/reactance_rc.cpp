/*
 * Two calculation screens: the reactance of a capacitor at a given frequency, and the time
 * constant of a resistor with a capacitor. Each explains itself, reads two numbers, computes in
 * Wide, narrows the result to float with store, prints it and waits for a key. Both leave the
 * colour at light green.
 */
#include <array>

#include "capacitors/capacitors.hpp"
#include "console/arith.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/number_format.hpp"
#include "console/number_input.hpp"
#include "console/text_row.hpp"

namespace kap {
namespace {

// A resistor block and a capacitor in a line, their names under them.
constexpr std::array kRcCircuit = {
    "           ─────██████─────╫───"_cp,
    "                 R         C   "_cp,
};

}  // namespace

// Drawn in the capacitor menu's light green; only the unit warning is red.
void showCapacitiveReactance() {
  clearScreen();
  printText("Een condensator van een bepaalde waarde heeft voor een");
  endLine();
  printText("wisselspanning een schijnbare weerstand. Om deze te");
  endLine();
  printText("berekenen moet de waarde van de condensator en de");
  endLine();
  printText("frequentie van de wisselspanning bekend zijn.");
  endLine();
  printText("  ");
  endLine();
  setColor(12);
  printText("Frequentie opgeven in Herz en Condensator in Farad !!!!");
  endLine();
  setColor(10);
  printText("U mag wiskundige notatie gebruiken. b.v.");
  endLine();
  // The _cp suffix is there for the µ, which is not ASCII; the plain texts around it need none.
  printText(" 10 µF ingeven als 10e-6"_cp);
  endLine();
  endLine();
  // Example: 50 Hz and 10e-6 F give 6.283 x 50 x 0.00001 = 0.0031415, and its inverse is about
  // 318.3 ohms.
  const float f = inputNumber("Frequentie in Herz: ");
  const float C = inputNumber("Condensatorwaarde in Farad: ", true);
  endLine();
  // Xc = 1 / (2 pi f C), with pi as 3.1415.
  const float Xc = store(1.0_wide / (((3.1415_wide * 2.0_wide) * f) * C));
  printText("De reactantie bij ingevoerde waarden is: ");
  printNumber(Xc);
  endLine();
  endLine();
  printText("Druk toets....");
  endLine();
  waitKey();
}

void showRcTimeConstant() {
  // Red for the circuit drawing; the screen sets its own colours instead of relying on those of
  // the menu.
  setColor(12, 0);
  clearScreen();
  printRows(kRcCircuit);
  printText("  ");
  endLine();
  setColor(10);
  printText("De tijd die een condensator nodig heeft om op te laden");
  endLine();
  printText("via een weerstand wordt bepaald door de formule:");
  endLine();
  printText("              T = R * C");
  endLine();
  endLine();
  printText("Dit programma berekent voor een gegeven condensator en");
  endLine();
  printText("een gegeven weerstand de tijdconstante in seconden");
  endLine();
  endLine();
  setColor(12);
  printText("LET OP, weerstand opgeven in Ohm en condensator in Farad");
  endLine();
  printText("Wiskundige notatie mag: 1000 Ω = 1e3"_cp);
  endLine();
  printText("  ");
  endLine();
  // Ends the red of the unit warning before the questions, and also covers the result and the
  // prompt.
  setColor(10);
  const float R = inputNumber("waarde R: ");
  const float C = inputNumber("waarde C: ");
  endLine();
  // Widening C first makes the product a Wide one, narrowed once by store. 1e3 ohms and 10e-6 F
  // give 0.01 seconds.
  const float T = store(Wide{C} * R);
  printText("tijdconstante is: ");
  printNumber(T);
  printText(" seconden");
  endLine();
  endLine();
  printText("Druk toets.....");
  endLine();
  waitKey();
}

}  // namespace kap
