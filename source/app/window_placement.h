#pragma once

/// The main window's place, size and column widths, from one run to the next.
namespace qorda::main {

/// A stored rectangle that does not lie wholly on one desktop gives way to the middle of the primary one.
/// Without any desktop the program ends.
void restorePlacement();

void savePlacement();

} // namespace qorda::main
