#pragma once

#include "data.h"

#include <map>
#include <string>

/// One round of each benchmark. A round runs the real code and its baseline one after the other, so that
/// whatever else the machine does weighs on both.
namespace qorda::bench {

/// What a round has measured, by name. Less is better in all of them.
using Figures = std::map<std::string, double>;

Figures loadLibrary(Size size);
Figures loadIndex(Size size);
/// The cache of a library far larger than the others, written by the program and read back.
Figures readLargeCache();

Figures typeInBothTabs(Size size);
Figures selectAndSort();
Figures browseBackups();

Figures installLargeMod();
Figures downloadLargeFile();

/// Scripts of mods, each confined and in a plain Lua state.
Figures runScripts();

/// The real executable, with the full collection.
Figures runProgram();

} // namespace qorda::bench
