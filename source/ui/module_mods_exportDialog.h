#pragma once

class QWidget;

namespace qorda::mods {

/// Asks for a file and writes the list of installed mods into it, as HTML or text.
void exportList(QWidget* parent);

} // namespace qorda::mods
