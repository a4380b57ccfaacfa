#pragma once

#include "foundation/layout.h"
#include "repository/module_repository_lookups.h"

/// The dialog in which the player picks the files of a mod that offers several.
namespace qorda::windowMain {

/// `xml` holds the dialog's definition. Download links get their dialog from now on.
void prepareSelectFiles(const layout::Node& xml);

/// Opens the dialog, in place of one that is open. Closing it gives `selectMutex` back.
bool selectFilesDialog(const repository::ModRef& record);

} // namespace qorda::windowMain
