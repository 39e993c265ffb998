/*
 * Asks for two capacitor values and shows their total in series. The drawing and explanation come
 * first, then the inputs, the result and a pause. No unit is converted, so the total is right only
 * when both values share one.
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

// Two capacitors in a line, their names under them.
constexpr std::array kSeriesCircuit = {
    "                  ────╫─────╫───"_cp,
    "                       C1   C2  "_cp,
};

}  // namespace

// Both values in one unit, the total in that same unit.
void showSeriesCapacitors() {
  // Clearing fills the cells with the current colours, so they are set first.
  setColor(12, 0);
  clearScreen();
  printRows(kSeriesCircuit);
  printText("  ");
  endLine();
  printText("  ");
  endLine();
  setColor(10);
  printText("De capaciteiten van de condensatoren kunnen worden opgegeven");
  endLine();
  printText("in pF nF ofµF, mits ze beide gevallen maar gelijk zijn."_cp);
  endLine();
  printText("De uitkomst is in dezelfde waarde als door u is opgegeven");
  endLine();
  endLine();
  const float C1 = inputNumber("Waarde C1: ");
  const float C2 = inputNumber("Waarde C2: ");
  endLine();
  // Product over sum: 6 and 3 give 18 / 9 = 2. A zero sum fails in store(), before the result
  // line.
  const float Ct = store((Wide{C2} * C1) / (Wide{C2} + C1));
  printText("De totale capaciteit is: ");
  printNumber(Ct);
  endLine();
  endLine();
  printText("Druk een toets...");
  endLine();
  waitKey();
}

}  // namespace kap
