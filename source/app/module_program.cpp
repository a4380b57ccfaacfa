#include "app/module_program.h"

#include "app/module_main_arguments.h"
#include "app/module_main_crash.h"
#include "app/module_main_lifecycle.h"
#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "library/module_archive.h"
#include "online/module_repository_loader.h"
#include "platform/system.h"
#include "ui/module_modInformation.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <clocale>

namespace qorda::program {
namespace {

/// Only Qt knows how to get at the exact characters on every system.
QStringList readArguments(int argc, char** argv)
{
    const QCoreApplication reader(argc, argv);
    return QCoreApplication::arguments().mid(1);
}

void setUpApplication()
{
    // Qt has just taken the user's locale, which would change how Lua writes numbers and compares texts.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_COLLATE, "C");
    QApplication::setApplicationName("QORDA");
    QApplication::setDesktopFileName("qorda-mod-manager");
    QApplication::setWindowIcon(QIcon(":/images/qorda.png"));
    QApplication::setQuitOnLastWindowClosed(false);
}

/// When that fails, the program works in the folder that it was started in.
void enterDataFolder()
{
    const QString folder = files::fromPath(platform::homeFolder()) + "/.qorda";
    QDir().mkdir(folder);
    QDir::setCurrent(folder);
}

void prepareModules()
{
    main::prepareGlobals();
    locale::init();
    modInformation::loadLayout();
    repository::prepareFolders();
    if (!http::startNetwork()) {
        debugger::add("repository::init() - ERROR initializing network");
        end(Outcome::failure);
    }
    archive::writeBuiltInCopy();
}

} // namespace

void entry(int argc, char** argv)
{
    platform::keepLargeBlocksApart();
    QStringList arguments = readArguments(argc, argv);
    // A link on a web page can end up as several arguments, and Qt has options that load code from any
    // folder. So it gets to see none of them.
    int programNameOnly = 1;
    const QApplication application(programNameOnly, argv);
    setUpApplication();

    if (main::isCrashNotice(arguments))
        main::showCrashNotice(arguments);
    std::ranges::transform(arguments, arguments.begin(), main::withAbsolutePath);

    enterDataFolder();
    prepareModules();
    main::init(arguments);
}

} // namespace qorda::program
