#pragma once

#include "library/module_mods.h"

#include <QString>

namespace qorda::lua {

/// Runs the "strings.lua" and "mod.lua" of a mod's folder, confined, and fills `record` from them. An empty
/// language is that of the user interface; the scripts may require the modules of `gameFolder`. A failure is
/// logged and leaves the record as it was. May run on any thread.
bool parseModLua(const QString& folder, mods::mod& record, const QString& language,
                 const QString& gameFolder);

/// The same in the language of the user interface, for a folder that ends with its separator and whose
/// "mod.lua" the caller has found to have content, last changed at `modified`: the folder is not looked at
/// again before the scripts run.
bool parseModLua(const QString& modFolder, const QString& gameFolder, qint64 modified, mods::mod& record);

} // namespace qorda::lua
