/*
 * Builds a dialog with one check box for each listed file of a mod and starts a download for each
 * ticked one. prepareSelectFiles() has to run first: it stores the layout tree that later dialogs
 * are filled into and built from. Boxes are found again by their position in the file list, so
 * insertCheckBoxes() and connectCheckBoxes() must be given the same list. At most one dialog is
 * held in `selectDialog`, and its finished signal leads to selectFilesClose().
 */
#include "ui/module_windowMain_selectFiles.h"

#include "online/module_repository_download.h"
#include "online/module_windowMain_links.h"
#include "repository/module_repository_formats.h"
#include "ui/layout_builder.h"
#include "ui/module_windowMain.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace qorda::windowMain {
namespace {

/// Each file costs a check box, and an index can name any number of them.
constexpr qsizetype mostFiles = 500;

layout::Node xml;
QPointer<QDialog> selectDialog;

/// The check box of each file that can be downloaded, with the file's id.
using SelectCheckboxes = QList<std::pair<QCheckBox*, qint64>>;

// Numbers count all listed files, also those that cannot be downloaded: if only files 0 and 2 can
// be, connectCheckBoxes() looks for "file-0" and "file-2".
QString checkBoxName(qsizetype index)
{
    return "file-" + QString::number(index);
}

bool insertCheckBoxes(const repository::mod& record, const QList<repository::file>& archives)
{
    layout::Node* box = xml.find("id", "selectBox");
    if (!box)
        return false;

    // The tree is kept between dialogs and still holds the boxes of the mod shown before.
    misc::clearXMLNode(*box);
    for (qsizetype index = 0; const repository::file& archive : archives) {
        // An empty text would leave the player guessing.
        const QString name =
            archive.filename.isEmpty() ? repository::defaultArchiveName(record.id) : archive.filename;
        box->children.push_back(
            {"checkbox", {{"name", checkBoxName(index++)}, {"text", name}, {"elide", "500"}}});
    }
    return true;
}

SelectCheckboxes connectCheckBoxes(const QDialog* dialog, const QList<repository::file>& archives)
{
    SelectCheckboxes boxes;
    for (qsizetype index = 0; index < archives.size(); ++index) {
        if (repository::canDownloadFile(archives[index]))
            boxes.append({widgets::find<QCheckBox>(dialog, checkBoxName(index)), archives[index].fileid});
    }

    const auto selectFilesCheckbox = [dialog, boxes] {
        const bool anyTicked =
            std::ranges::any_of(boxes, [](const auto& box) { return box.first->isChecked(); });
        widgets::find(dialog, "selectDownload")->setEnabled(anyTicked);
    };
    for (const auto& box : boxes)
        QObject::connect(box.first, &QCheckBox::toggled, dialog, selectFilesCheckbox);
    return boxes;
}

void selectFilesDownload(const repository::mod& record, const SelectCheckboxes& boxes)
{
    for (const auto& [box, fileId] : boxes) {
        if (box->isChecked())
            repository::download(record.source, record.id, fileId);
    }
    selectDialog->accept();
}

// This runs inside the dialog's own signal, so deletion waits for the event loop, while the
// pointer is emptied at once and the dialog no longer counts as open.
void selectFilesClose()
{
    std::exchange(selectDialog, nullptr)->deleteLater();
    selectMutex.giveBack();
}

// The event arrives with `selectMutex` taken. Without a dialog no finished signal will return it,
// so that happens here.
void eventSelectFiles(const repository::ModRef& record)
{
    if (!record || !selectFilesDialog(record))
        selectMutex.giveBack();
}

} // namespace

void prepareSelectFiles(const layout::Node& document)
{
    xml = document;
    customEventSelectFiles.bind(eventSelectFiles);
}

bool selectFilesDialog(const repository::ModRef& record)
{
    // Deleted, not closed, so that the token stays taken.
    delete selectDialog;

    // Of 620 files the first 500 are offered.
    const QList<repository::file> archives = repository::getFiles(record).mid(0, mostFiles);
    // Until release() the pointer owns the dialog, so a failed build removes it again.
    auto dialog = std::make_unique<QDialog>(window);
    if (!insertCheckBoxes(*record, archives) || !layout::build(xml, "selectFiles", *dialog))
        return false;

    selectDialog = dialog.release();
    const SelectCheckboxes boxes = connectCheckBoxes(selectDialog, archives);
    widgets::onClick(selectDialog, "selectDownload",
                     [record, boxes] { selectFilesDownload(*record, boxes); });
    widgets::onClick(selectDialog, "selectCancel", [] { selectDialog->reject(); });
    QObject::connect(selectDialog, &QDialog::finished, window, selectFilesClose, Qt::SingleShotConnection);

    layout::fitToContent(*selectDialog);
    selectDialog->open();
    return true;
}

} // namespace qorda::windowMain
