// The capacitor group: its menu, two capacitors in series, capacitive
// reactance, the RC time constant, and the menu of colour-code tables.
#pragma once

namespace kap {

void runCapacitorMenu();
void showSeriesCapacitors();
void showCapacitiveReactance();
void showRcTimeConstant();
void runCapacitorTableMenu();
void showTantalumColourCodes();
void showCeramicColourCodes();
void showPlasticFilmColourCodes();

}  // namespace kap
