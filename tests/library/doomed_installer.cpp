// doomed_installer <game folder> <archive> <fate> <step>
//
// Installs an archive, with the current folder as its data folder, and meets its fate at the given one of the
// system calls that rename or delete: "killed" there, "stumbles" over that one call, or "fails" in all from
// there on. Ends with success only when the install did not get as far as that step. Only on Linux can it
// take the place of those calls: elsewhere it installs as the program does.

#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "library/module_mods_install.h"

#include <QCoreApplication>

#include <climits>
#include <string_view>

#ifdef __linux__
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#endif

namespace {

std::string_view fate;
int fatalStep = INT_MAX;
int step = 0;

#ifdef __linux__
int unlessDoomed(long call, auto... arguments)
{
    ++step;
    if (step < fatalStep || (step > fatalStep && fate == "stumbles"))
        return static_cast<int>(::syscall(call, arguments...));
    if (fate == "killed")
        std::raise(SIGKILL);
    errno = EIO;
    return -1;
}
#endif

} // namespace

#ifdef __linux__
// These take the place of the C library's functions.

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept
{
    return unlessDoomed(SYS_renameat2, fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept
{
    return unlessDoomed(SYS_unlinkat, folder, name, flags);
}

#endif

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    qorda::main::prepareGlobals();
    qorda::settings::setFilename("QORDA.ini");
    qorda::locale::init();
    qorda::main::gameDirectory.set(arguments.at(1));

    fate = argv[3];
    step = 0;
    fatalStep = arguments.at(4).toInt();
    qorda::mods::doInstall({qorda::mods::GameFolder::inUse()}, arguments.at(2));
    qorda::program::end(step < fatalStep ? qorda::program::Outcome::success
                                         : qorda::program::Outcome::failure);
}
