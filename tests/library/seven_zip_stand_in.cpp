// seven_zip_stand_in <arguments of 7-Zip>
//
// Takes the place of 7-Zip: runs the real one with the same arguments, and then does as the file "stand-in"
// beside it says. Its first line names the real 7-Zip, its second line what follows, one of:
//
//   fails                          ends with failure
//   is killed                      ends as a process that another has killed
//   fails unless extracting        ends with failure unless the command is "x", and with success if it is
//   kills its parent when packing  after the command "a", kills the program that started it
//   holds                          makes the file named on the third line, then waits until that is gone or
//                                  the one named on the fourth line is there
//
// Where the line says nothing of its end, it ends as the real one did.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
// Needs the types of the one before.
#include <tlhelp32.h>

#include <memory>
#else
#include <unistd.h>

#include <csignal>
#endif

namespace {

#ifdef _WIN32
/// What Windows reports of a program that was ended from outside.
constexpr UINT killedCode = STATUS_CONTROL_C_EXIT;

using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;

void killItself()
{
    ::TerminateProcess(::GetCurrentProcess(), killedCode);
}

void killParent()
{
    const Handle processes(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), ::CloseHandle);
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (BOOL more = ::Process32FirstW(processes.get(), &entry); more;
         more = ::Process32NextW(processes.get(), &entry)) {
        if (entry.th32ProcessID != ::GetCurrentProcessId())
            continue;
        const Handle parent(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ParentProcessID),
                            ::CloseHandle);
        if (!parent || !::TerminateProcess(parent.get(), killedCode))
            std::fputs("seven_zip_stand_in: could not kill its parent\n", stderr);
        return;
    }
}
#else
void killItself()
{
    std::raise(SIGKILL);
}

void killParent()
{
    ::kill(::getppid(), SIGKILL);
}
#endif

const QStringList instructed = {"fails", "is killed", "fails unless extracting",
                                "kills its parent when packing", "holds"};

void hold(const QString& held, const QString& released)
{
    if (!QFile(held).open(QIODevice::WriteOnly))
        std::fputs("seven_zip_stand_in: could not tell that it holds\n", stderr);
    while (QFile::exists(held) && !QFile::exists(released))
        QThread::msleep(10);
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().sliced(1);
    QFile instructions(QCoreApplication::applicationDirPath() + "/stand-in");
    if (!instructions.open(QIODevice::ReadOnly)) {
        std::fputs("seven_zip_stand_in: no instructions beside it\n", stderr);
        return EXIT_FAILURE;
    }
    const QStringList lines = QString::fromUtf8(instructions.readAll()).split('\n');
    const QString then = lines.value(1);
    if (!instructed.contains(then)) {
        std::fprintf(stderr, "seven_zip_stand_in: no such instruction: %s\n", qPrintable(then));
        return EXIT_FAILURE;
    }

    QProcess sevenZip;
    sevenZip.setProcessChannelMode(QProcess::ForwardedChannels);
    sevenZip.setStandardInputFile(QProcess::nullDevice());
    sevenZip.start(lines.value(0), arguments);
    if (!sevenZip.waitForFinished(-1)) {
        std::fputs("seven_zip_stand_in: could not run 7-Zip\n", stderr);
        return EXIT_FAILURE;
    }
    const int result = sevenZip.exitStatus() == QProcess::NormalExit ? sevenZip.exitCode() : EXIT_FAILURE;

    const QString command = arguments.value(0);
    if (then == "fails")
        return EXIT_FAILURE;
    if (then == "is killed")
        killItself();
    if (then == "fails unless extracting")
        return command == "x" ? EXIT_SUCCESS : EXIT_FAILURE;
    if (then == "kills its parent when packing" && command == "a")
        killParent();
    if (then == "holds")
        hold(lines.value(2), lines.value(3));
    return result;
}
