#include "ui/dialogs.h"

#include "foundation/files.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "platform/system.h"
#include "ui/widgets.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace qorda::dialogs {
namespace {

/// Enough for any text of ours. A name from outside that is longer would push the buttons off the screen.
constexpr qsizetype longestMessage = 1500;

void setUp(QMessageBox& box, QMessageBox::Icon icon, const QString& title, QString text)
{
    text.remove(u'\r');
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(widgets::shortened(text, longestMessage));
}

void addButton(QMessageBox& box, QMessageBox::StandardButton button, const char* key)
{
    box.addButton(button)->setText(widgets::literal(locale::get("management", key)));
}

void open(QDialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void tell(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
          const std::function<void()>& then)
{
    auto* box = new QMessageBox(parent);
    setUp(*box, icon, title, text);
    addButton(*box, QMessageBox::Ok, "ok");
    if (then)
        QObject::connect(box, &QDialog::finished, parent, then);
    open(box);
}

/// Where the requester is to start. Before a place that does not exist (yet) it would show the data folder,
/// where the player has no business, and so would a relative start. A relative start is in the home that
/// the data folder is found in; on Windows Qt takes the profile of the account instead, which USERPROFILE
/// may have moved.
QString existingPlace(const QString& start)
{
    QFileInfo place(QDir(files::fromPath(platform::homeFolder())).absoluteFilePath(start));
    while (!place.exists() && !place.isRoot())
        place.setFile(place.absolutePath());
    return place.absoluteFilePath();
}

QFileDialog* makeRequester(QWidget* parent, const FileRequest& request, QFileDialog::FileMode mode)
{
    auto* requester = new QFileDialog(parent, request.title, existingPlace(request.start));
    requester->setFileMode(mode);

    QStringList filters;
    for (const auto& [name, patterns] : request.types)
        filters.append(name + " (" + patterns + ')');
    if (!filters.isEmpty())
        requester->setNameFilters(filters);
    return requester;
}

void openRequester(QFileDialog* requester, const std::function<void(const QStringList&)>& chosen)
{
    QObject::connect(requester, &QDialog::accepted, requester->parent(), [=] {
        if (const QStringList paths = requester->selectedFiles(); !paths.isEmpty())
            chosen(paths);
    });
    open(requester);
}

} // namespace

void inform(QWidget* parent, const QString& title, const QString& text, const std::function<void()>& then)
{
    tell(parent, QMessageBox::Information, title, text, then);
}

void ask(QWidget* parent, const QString& title, const QString& text, const std::function<void()>& onYes,
         Tone tone)
{
    auto* box = new QMessageBox(parent);
    setUp(*box, tone == Tone::question ? QMessageBox::Question : QMessageBox::Information, title, text);
    addButton(*box, QMessageBox::Yes, "yes");
    addButton(*box, QMessageBox::No, "no");
    // Yes deletes, overwrites or ends something, which a stray key must not.
    box->setDefaultButton(QMessageBox::No);
    QObject::connect(box, &QDialog::finished, parent, [=] {
        if (box->clickedButton() == box->button(QMessageBox::Yes))
            onYes();
    });
    open(box);
}

void confirmOverwrite(QWidget* parent, const QString& title, const QString& file,
                      const std::function<void()>& write)
{
    if (files::hasContent(file))
        ask(parent, title, locale::get("management", "overwrite_file"), write);
    else
        write();
}

void reportUnwritable(QWidget* parent, const QString& title, const QString& file)
{
    tell(parent, QMessageBox::Warning, title,
         locale::getEx("management", "error_writing", {{"file", QDir::toNativeSeparators(file)}}), {});
}

void showError(const QString& title, const QString& text)
{
    QMessageBox box;
    setUp(box, QMessageBox::Critical, title, text);
    box.exec();
}

void fatal(const QString& title, const QString& text)
{
    showError(title, text);
    program::end(program::Outcome::failure);
}

void openFile(QWidget* parent, const FileRequest& request, const std::function<void(const QString&)>& chosen)
{
    openRequester(makeRequester(parent, request, QFileDialog::ExistingFile),
                  [=](const QStringList& paths) { chosen(paths.first()); });
}

void openFiles(QWidget* parent, const FileRequest& request,
               const std::function<void(const QStringList&)>& chosen)
{
    openRequester(makeRequester(parent, request, QFileDialog::ExistingFiles), chosen);
}

void saveFile(QWidget* parent, const FileRequest& request,
              const std::function<void(const QString& file, qsizetype typeIndex)>& chosen)
{
    // Started at the file itself, the requester would enter a folder of that name and propose nothing.
    const FileRequest inFolder{request.title, files::parent(request.start), request.types};
    QFileDialog* requester = makeRequester(parent, inFolder, QFileDialog::AnyFile);
    requester->selectFile(files::name(request.start));
    requester->setAcceptMode(QFileDialog::AcceptSave);
    requester->setOption(QFileDialog::DontConfirmOverwrite);
    openRequester(requester, [=](const QStringList& paths) {
        chosen(paths.first(), requester->nameFilters().indexOf(requester->selectedNameFilter()));
    });
}

void pickFolder(QWidget* parent, const FileRequest& request,
                const std::function<void(const QString&)>& chosen)
{
    QFileDialog* requester = makeRequester(parent, request, QFileDialog::Directory);
    requester->setOption(QFileDialog::ShowDirsOnly);
    openRequester(requester,
                  [=](const QStringList& paths) { chosen(QDir::toNativeSeparators(paths.first())); });
}

void pickColour(QWidget* parent, const QColor& start, const std::function<void(const QColor&)>& chosen)
{
    auto* requester = new QColorDialog(start, parent);
    QObject::connect(requester, &QColorDialog::colorSelected, parent, chosen);
    open(requester);
}

} // namespace qorda::dialogs
