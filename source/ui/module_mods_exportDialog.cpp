/*
 * Runs the export as a chain of callbacks: the save dialog yields a path and the index of the
 * chosen type, the path gets an extension that fixes the format, and the file is written once any
 * overwrite is confirmed.
 */
#include "ui/module_mods_exportDialog.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "library/module_mods_export.h"
#include "ui/dialogs.h"

namespace qorda::mods {
namespace {

// Position of the text entry in the type list that `exportList` gives to the save dialog; the two
// must change together.
constexpr qsizetype textType = 1;

/// An extension that names a format decides; any other gives way to that of the chosen type.
QString withFormatExtension(const QString& path, qsizetype typeIndex)
{
    // With HTML chosen, "list.txt" stays a text file, while "list.doc" becomes "list.html".
    if (QStringList{"html", "txt"}.contains(files::extension(path)))
        return path;
    return files::parent(path) + files::stem(path) + (typeIndex == textType ? ".txt" : ".html");
}

} // namespace

void exportList(QWidget* parent)
{
    debugger::add("Export Mod List");
    const QString title = locale::get("management", "export_list");
    const auto exportTo = [=](const QString& path, qsizetype typeIndex) {
        const QString file = withFormatExtension(path, typeIndex);
        dialogs::confirmOverwrite(parent, title, file, [=] {
            const bool written = files::extension(file) == "txt" ? exportListTXT(file) : exportListHTML(file);
            if (!written)
                dialogs::reportUnwritable(parent, title, file);
        });
    };
    dialogs::saveFile(parent, {title, "mods", {{"HTML", "*.html"}, {"Text", "*.txt"}}}, exportTo);
}

} // namespace qorda::mods
