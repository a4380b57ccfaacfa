#pragma once

#include <QString>

/// The list of all installed mods as a file. Both writers replace the file in one step and then open it; on
/// failure they leave an existing one whole. Window thread only.
namespace qorda::mods {

[[nodiscard]] bool exportListTXT(const QString& file);
[[nodiscard]] bool exportListHTML(const QString& file);

} // namespace qorda::mods
