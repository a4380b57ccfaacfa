#pragma once

#include "platform/files.h"

/// What the tests that run on both systems need done differently on each.
namespace qorda::platform::host {

extern const char* const homeVariable;
extern const char* const sevenZipName;

/// This process's arguments in UTF-8, without the program's name.
std::vector<std::string> arguments(int count, char** values);

/// None takes the variable away.
void setVariable(const std::string& name, const std::optional<std::string>& value);

/// Makes a file or folder as hard to delete as its owner can: read-only and hidden, or mode 000.
void protect(const Path& path);

/// A folder on another volume than the temporary folder; empty when none is known.
Path otherVolume();

/// To be called by a thread that is about to overflow its stack.
void prepareOverflow();

/// Whether this process has open files beyond the standard streams, or blocked signals. Only Linux tells.
bool hasInheritedAnything();

} // namespace qorda::platform::host
