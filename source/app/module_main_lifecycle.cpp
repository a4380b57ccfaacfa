#include "app/module_main_lifecycle.h"

#include "app/module_main_arguments.h"
#include "app/module_main_crash.h"
#include "app/window_placement.h"
#include "foundation/http.h"
#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_instance.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "foundation/threads.h"
#include "foundation/window_requests.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_install.h"
#include "library/module_mods_queue.h"
#include "online/module_windowMain_links.h"
#include "platform/faults.h"
#include "platform/session.h"
#include "ui/dialogs.h"
#include "ui/module_windowMain.h"
#include "ui/module_windowSettings.h"
#include "ui/program_control.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QTranslator>

namespace qorda::main {
namespace {

constexpr quint16 instancePort = 14123;

/// Returns only in the first instance.
void becomeSingleInstance(const QStringList& arguments)
{
    if (instance::create(instancePort, handleParameter) || !instance::sendString(showSwitch))
        return;
    std::ranges::for_each(arguments, instance::sendString);
    program::end();
}

/// When the display goes away, as at a logout, the libraries call `std::exit`. That would destroy what the
/// workers are waiting on and hang there, with the port still taken. It begins with the objects of its own
/// thread, so one of those gets in first.
void endWithTheDisplay()
{
    thread_local const QScopeGuard onExit([] {
        mods::saveListAtTheEnd();
        program::end(program::Outcome::failure);
    });
}

/// A logout, a closed terminal or Ctrl+C end the program as closing its window does. Windows tells of the end
/// of a session through the windows, and ends the process before the loop returns.
void endWhenAsked()
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, exit);
    if (!platform::catchEndRequests()) {
        debugger::add("main::endWhenAsked() - ERROR: the requests to end cannot be caught");
        return;
    }
    threads::start([] {
        platform::waitForEndRequest();
        debugger::add("main::endWhenAsked() - asked to end");
        windowThread::post(exit);
    });
}

void startLogFile()
{
    debugger::setLogFile("qorda.log");
    debugger::deleteLogFile();
}

void loadPlugins()
{
    debugger::add("init() - load plugins");
    if (!http::startNetwork())
        debugger::add("ERROR: InitNetwork()");
    if (!images::codecsAvailable()) {
        debugger::add("ERROR: ImageDecoder");
        dialogs::fatal("Error", "Could not initialize Image Decoder.");
    }
}

void readGameDirectory()
{
    const QString folder = settings::getString("", "path");
    debugger::add("init() - read gameDirectory: ", folder);
    if (misc::checkGameDirectory(folder) == misc::GameFolderCheck::usable)
        gameDirectory.set(folder);
    else
        debugger::add("init() - gameDirectory not correct!");
}

void useLanguage(const QString& code)
{
    locale::use(code);
    // Qt's own requesters and context menus follow. The Windows folder carries Qt's translations beside the
    // program; elsewhere they are where Qt is installed.
    auto* translator = new QTranslator(qApp);
    for (const QString& folder : {QCoreApplication::applicationDirPath() + "/translations",
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load("qtbase_" + code, folder)) {
            QApplication::installTranslator(translator);
            return;
        }
    }
}

[[noreturn]] void restart()
{
    instance::stop();
    const char* const noArguments[] = {nullptr};
    if (platform::startAnotherInstance(noArguments))
        program::end();
    debugger::add("main::restart() - ERROR: could not start the program again");
    program::end(program::Outcome::failure);
}

void openWindows()
{
    programControl = {exit, restart};
    windowMain::create();
    windowSettings::create(windowMain::window);
    restorePlacement();
    windowMain::window->show();
}

[[noreturn]] void loop()
{
    // Only the desktop ends the loop, when the session ends, and `endWhenAsked` takes it from there.
    QApplication::exec();
    exit();
}

} // namespace

void init(const QStringList& arguments)
{
    installCrashHandler();
    endWithTheDisplay();
    settings::setFilename("QORDA.ini");
    mods::updateLinkHandler = windowMain::handleDownloadLink;

    // The log file is the running instance's until it is certain that there is none.
    becomeSingleInstance(arguments);
    startLogFile();
    std::ranges::for_each(arguments, handleParameter);

    loadPlugins();
    initProxy();
    updateDesktopIntegration();
    images::loadImages();
    readGameDirectory();
    useLanguage(settings::getString("", "locale"));
    openWindows();

    if (gameDirectory.get().isEmpty()) {
        debugger::add("init() - no gameDirectory defined - open settings dialog");
        windowSettings::show();
    } else {
        mods::load();
    }
    releaseHeldArchives();
    endWhenAsked();

    debugger::add("init() -  complete");
    loop();
}

void exit()
{
    savePlacement();
    mods::saveListAtTheEnd();
    mods::freeAll();
    windowMain::window->hide();
    debugger::add("Goodbye!");
    program::end();
}

} // namespace qorda::main
