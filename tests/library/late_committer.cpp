// late_committer <game folder>
//
// Loads the library of the game folder and saves it as the program does on its way out, while a job commits
// the mod bob_road_1 with its install source: the first time that the save puts a finished "mods.json" in
// place, the job commits, and its own save waits for the one under way, as the worker's does. Only on Linux
// can it take the place of the C library's call that renames; elsewhere nothing commits.

#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_load.h"

#include <QCoreApplication>

#include <future>
#include <string_view>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

std::thread job;

} // namespace

#ifdef __linux__
namespace {

bool committed = false;

void commitMeanwhile()
{
    using namespace qorda::mods;
    std::promise<void> done;
    job = std::thread([&done] {
        const std::optional<Job> late = Job::begin(GameFolder::inUse());
        late->commit([](Model& model) {
            mod& record = addToMap(model, "bob_road_1", "mod");
            record.aux.installSource = "doduze/12/3";
        });
        done.set_value();
        saveList(late->game);
    });
    done.get_future().wait();
}

} // namespace

// This takes the place of the C library's function.

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept
{
    if (!committed && std::string_view(to).ends_with("/mods.json")) {
        committed = true;
        commitMeanwhile();
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

#endif

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    qorda::main::prepareGlobals();
    qorda::settings::setFilename("QORDA.ini");
    qorda::locale::init();
    qorda::main::gameDirectory.set(QCoreApplication::arguments().at(1));

    using namespace qorda::mods;
    doLoad(Job::begin(GameFolder::inUse()).value());
    const bool saved = saveListAtTheEnd();
    freeAll();
    if (job.joinable())
        job.join();
    qorda::program::end(saved ? qorda::program::Outcome::success : qorda::program::Outcome::failure);
}
