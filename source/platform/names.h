#pragma once

#include "platform/files.h"

/// What both halves of the platform layer do with file names.
namespace qorda::platform {

/// A root keeps its separator.
Path withoutTrailingSeparator(const Path& path);

/// Whether the path ends in the name of a folder's entry, as opposed to a root, "." or "..".
bool namesAnEntry(const Path& path);

/// A fresh name in the folder of `file`. It is short, so that it fits however long the file's own name is.
Path temporaryBeside(const Path& file);

/// The order of an NTFS folder: by the UTF-16 units of the names in upper case.
void sortByName(std::vector<FolderEntry>& entries);

/// Each half supplies this, from its system's case tables.
std::u16string upperCaseName(const Path& name);

struct NameRules {
    std::string_view forbidden;      ///< Anywhere in a name, besides the control characters.
    std::string_view forbiddenAtEnd; ///< As the last character.
    bool reservesDeviceNames = false;
};

std::string storableName(std::string_view name, const NameRules& rules);

} // namespace qorda::platform
