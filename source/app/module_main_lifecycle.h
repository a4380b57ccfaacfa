#pragma once

#include <QStringList>

/// Window thread only.
namespace qorda::main {

/// Becomes the single instance and runs the program, or hands the arguments to the running one and ends.
[[noreturn]] void init(const QStringList& arguments);

/// Saves the window's place and the mod cache, and ends the program.
[[noreturn]] void exit();

} // namespace qorda::main
