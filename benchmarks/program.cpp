/*
 * Starts the real executable in a temporary home folder, waits until its log reports the full
 * collection, and then measures what it uses while it is left alone. start() writes the settings
 * and points HOME to them, and runProgram follows the progress in the log under that same home.
 */
#include "process.h"
#include "rounds.h"
#include "timing.h"
#include "workbench.h"

#include <QProcess>
#include <QTemporaryDir>

#include <thread>

namespace qorda::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds timeToFillLists = 2s;
constexpr std::chrono::milliseconds idleTime = 10s;

void start(QProcess& program, const QString& home, const Collection& collection)
{
    test::writeTree(home + "/.qorda", {{"QORDA.ini", "path = " + collection.game.toUtf8()},
                                       {"deployment.ini", "homeServer = " + collection.homeServer.toUtf8()}});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    program.setProcessEnvironment(environment);
    program.start(QORDA_EXECUTABLE, QStringList());
}

} // namespace

Figures runProgram()
{
    const Collection& collection = Workbench::get().use(fullSize);
    const QTemporaryDir home;
    QProcess program;
    start(program, home.path(), collection);

    const auto logged = [&](const QByteArray& text) {
        // The wait of up to 100 ms also paces the polling, and a program that ends during it fails
        // the round.
        require(!program.waitForFinished(100), "no other QORDA to be running");
        return test::readFile(home.filePath(".qorda/qorda.log")).contains(text);
    };
    pollUntil([&] { return logged(QByteArray::number(fullSize.entries) + " mods in repository"); },
              "the program to load the index");
    // Looked for once, without polling, so this line must be in the log soon after that of the
    // index.
    require(logged("found " + QByteArray::number(fullSize.mods) + " mods"), "the program to load the mods");
    std::this_thread::sleep_for(timeToFillLists);

    const qint64 id = program.processId();
    const double busyBefore = process::processorMilliseconds(id);
    std::this_thread::sleep_for(idleTime);
    // 50 ms of processor time within 10,000 ms gives 0.5; 100 would be one core kept busy
    // throughout.
    Figures figures{{"idle", 100 * (process::processorMilliseconds(id) - busyBefore) / idleTime.count()},
                    {"memory", process::residentMegabytes(id)},
                    {"peak", process::peakMegabytes(id)}};
    program.kill();
    // The program must have ended before the temporary home is removed on return.
    program.waitForFinished();
    return figures;
}

} // namespace qorda::bench
