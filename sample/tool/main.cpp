/*
 * Runs the command given as arguments inside a temporary sample home and passes its exit code on.
 * `runOnSample` creates the folder, fills it, prints where things are and waits in `supervise`;
 * afterwards the home is deleted. Failures arrive in `main` as exceptions and become a message and
 * a failing exit code.
 */
#include "foundation/files.h"
#include "sample/tool/installation.h"
#include "sample/tool/supervisor.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <iostream>

namespace qorda::sample {
namespace {

int runOnSample(const QStringList& command)
{
    QTemporaryDir folder(QDir::tempPath() + "/qorda-sample-XXXXXX");
    if (!folder.isValid())
        throw std::runtime_error("cannot create a temporary folder: " + folder.errorString().toStdString());
    folder.setAutoRemove(false);
    // Declared before the installation and so run after its destructor: the server has stopped by
    // the time its files are deleted.
    const QScopeGuard removal([&] { files::remove(folder.path()); });

    const Installation installation(folder.path());
    std::cout << "home:       " << installation.home().toStdString() << '\n'
              << "game:       " << installation.gameFolder().toStdString() << '\n'
              << "mod pack:   " << installation.packFile().toStdString() << '\n'
              << "repository: " << installation.serverAddress().toStdString() << "/repository/" << std::endl;
    return supervise(command, installation.environment());
}

} // namespace
} // namespace qorda::sample

int main(int argc, char** argv)
{
    // Comes before anything that could start a thread, because threads take over the signal mask
    // of their creator.
    qorda::sample::holdSignals();
    const QCoreApplication application(argc, argv);
    const QStringList command = QCoreApplication::arguments().sliced(1);
    if (command.isEmpty()) {
        std::cerr << "usage: qorda-sample <program> [arguments...]\n";
        return EXIT_FAILURE;
    }

    try {
        // Catching here also makes sure that the stack unwinds and the folder is removed; an
        // uncaught exception may end the process without that.
        return qorda::sample::runOnSample(command);
    } catch (const std::exception& failure) {
        std::cerr << "qorda-sample: " << failure.what() << '\n';
        return EXIT_FAILURE;
    }
}
