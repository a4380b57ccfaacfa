/*
 * Sorts one command-line text at a time into a switch, a download link or an archive, and acts on
 * it. Archives that come early gather in a list behind a mutex; releaseHeldArchives hands them on
 * and removes the list, after which installOrHold installs directly. Relative paths have to pass
 * through withAbsolutePath before the current folder changes, since handleParameter looks a file
 * up just as it is written.
 */
#include "app/module_main_arguments.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "library/module_mods_queue.h"
#include "online/module_windowMain_links.h"
#include "ui/module_windowMain.h"

namespace qorda::main {
namespace {

constexpr QLatin1String testModeSwitch("-testmode");
constexpr QLatin1String linkPrefix("qorda://download/");

std::mutex heldArchivesMutex;
// A list, even an empty one, means that archives are held; no list means that they have been
// released. Nothing here goes back to holding.
std::optional<QStringList> heldArchives = QStringList();

void restoreWindow()
{
    QWidget* window = windowMain::window;
    if (window && window->isMinimized()) {
        // Only the minimized bit is cleared, so a window that was also maximized comes back
        // maximized.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->activateWindow();
    }
}

void installOrHold(const QString& archive)
{
    // Held during the installation as well, so an archive that arrives while the held ones are
    // being released waits its turn behind them. The mutex is not recursive: mods::install must
    // not come back here on the same thread.
    const std::scoped_lock lock(heldArchivesMutex);
    if (heldArchives)
        heldArchives->append(archive);
    else if (!gameDirectory.get().isEmpty())
        mods::install(archive);
}

} // namespace

QString withAbsolutePath(const QString& argument)
{
    const QString lowered = argument.toLower();
    if (argument.isEmpty() || lowered == testModeSwitch || lowered == showSwitch || argument.contains("://"))
        return argument;
    // Qt would take a name that begins with a colon for that of a built-in file.
    std::error_code error;
    const platform::Path path = absolute(files::toPath(argument), error);
    return error ? argument : files::fromPath(path);
}

void handleParameter(const QString& text)
{
    debugger::add("main::handleParameter() - ", text);
    if (text.toLower() == testModeSwitch) {
        debugger::add("main::handleParameter() - enable testing mode");
        testMode = true;
    } else if (text.toLower() == showSwitch) {
        windowThread::post(restoreWindow);
    } else if (text.startsWith(linkPrefix)) {
        windowMain::handleDownloadLink(text.sliced(linkPrefix.size()));
    } else if (files::hasContent(text)) {
        installOrHold(text);
    }
}

void releaseHeldArchives()
{
    const std::scoped_lock lock(heldArchivesMutex);
    // Taking the list away is what ends the holding, so it happens even without a game folder; the
    // held archives are then dropped.
    const QStringList archives = std::exchange(heldArchives, std::nullopt).value_or(QStringList());
    if (!gameDirectory.get().isEmpty())
        std::ranges::for_each(archives, mods::install);
}

} // namespace qorda::main
