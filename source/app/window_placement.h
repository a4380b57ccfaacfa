#pragma once

/// The main window's place, size and column widths, from one run to the next.
namespace qorda::main {

/// A stored rectangle that does not lie wholly on one desktop gives way to the middle of the primary one.
/// Either is then fitted, frame and all, into the part of that desktop that windows may take, even below the
/// window's minimum size. Without any desktop the program ends.
void restorePlacement();

/// Stores the window's place and size only when they are no longer those that `restorePlacement` gave it, so
/// that fitting it onto a smaller screen does not lose the player's own choice.
void savePlacement();

} // namespace qorda::main
