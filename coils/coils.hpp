// The coil group: its menu, the inductance of an air coil and the
// reactance of a coil.
#pragma once

namespace kap {

void runCoilMenu();
void showAirCoilInductance();
void showInductiveReactance();

}  // namespace kap
