#include "coils/coils.hpp"
#include "console/arith.hpp"
#include "console/console.hpp"
#include "console/number_format.hpp"
#include "console/number_input.hpp"

namespace kap {

// The reactance in ohm of a coil of L henry at f hertz: XL = 2 pi f L,
// with pi taken as 3.14159.
void showInductiveReactance() {
  clearScreen();  // in the coil menu's light green on black
  printText("Evenals bij condensatoren kan door het opgeven van de ");
  endLine();
  printText("frequentie en de waarde van de spoel worden berekend wat");
  endLine();
  printText("de reactantie van de spoel zal zijn:");
  endLine();
  printText("Geef de frequentie op in Herz en de spoel in Henry:");
  endLine();
  endLine();
  const float f = inputNumber("Frequentie: ");
  const float l = inputNumber("Waarde spoel: ");
  // A product beyond the 32-bit range fails here, before the result line.
  const float reactance = store(((3.14159_wide * 2.0_wide) * f) * l);
  endLine();
  printText("Reactantie in Ω is: "_cp);
  printNumber(reactance);
  endLine();
  setColor(12);
  printText("  ");
  endLine();
  printText("Druk een toets....");
  endLine();
  waitKey();  // the key stays pending for the coil menu to discard
  setColor(10);
}

}  // namespace kap
