// The resistor group: its menu, the colour-code table, the power in one
// resistor, and two resistors in series and in parallel.
#pragma once

namespace kap {

void runResistorMenu();
void showResistorColourCodes();
void showResistorPower();
void showSeriesResistors();
void showParallelResistors();

}  // namespace kap
