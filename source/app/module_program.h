#pragma once

namespace qorda::program {

/// Prepares the modules in the data folder and starts the program.
[[noreturn]] void entry(int argc, char** argv);

} // namespace qorda::program
