#pragma once

#include "platform/desktop.h"

#include <QString>

namespace qorda::registry {

using Root = platform::RegistryRoot;

/// Empty when the value is missing or cannot be read.
QString readString(Root root, const QString& key, const QString& value);

/// The first existing folder that one of the game stores names as the game's; empty when there is none.
QString findGameFolder();

} // namespace qorda::registry
