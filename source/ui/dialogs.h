#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/// Message boxes and requesters. Those with a parent return at once and call back when they are answered;
/// nothing is called when they are cancelled or their parent goes first. All texts are plain text.
namespace qorda::dialogs {

/// `then` is called however the box is closed.
void inform(QWidget* parent, const QString& title, const QString& text,
            const std::function<void()>& then = {});

enum class Tone { question, information };
void ask(QWidget* parent, const QString& title, const QString& text, const std::function<void()>& onYes,
         Tone tone = Tone::question);

/// Calls `write` at once unless the file has content, and else only when the player agrees.
void confirmOverwrite(QWidget* parent, const QString& title, const QString& file,
                      const std::function<void()>& write);

void reportUnwritable(QWidget* parent, const QString& title, const QString& file);

/// Waits until the box is closed.
void showError(const QString& title, const QString& text);
/// Shows the error and ends the program.
[[noreturn]] void fatal(const QString& title, const QString& text);

struct FileType {
    QString name;
    QString patterns; ///< Separated by blanks.
};

struct FileRequest {
    QString title;
    /// A folder, or a file in it; relative to the home folder. Of a save, the file to propose.
    QString start;
    QList<FileType> types;
};

void openFile(QWidget* parent, const FileRequest& request, const std::function<void(const QString&)>& chosen);
void openFiles(QWidget* parent, const FileRequest& request,
               const std::function<void(const QStringList&)>& chosen);
/// Proposes the file of the start, also when there is a folder of that name. Does not ask about overwriting,
/// since the caller may yet change the extension.
void saveFile(QWidget* parent, const FileRequest& request,
              const std::function<void(const QString& file, qsizetype typeIndex)>& chosen);
void pickFolder(QWidget* parent, const FileRequest& request,
                const std::function<void(const QString&)>& chosen);
void pickColour(QWidget* parent, const QColor& start, const std::function<void(const QColor&)>& chosen);

} // namespace qorda::dialogs
