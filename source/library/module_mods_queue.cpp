/*
 * Runs the library's jobs one after another on a single worker thread, which the first call of
 * `addToQueue` starts. The worker copies the front entry, runs it without holding `queueMutex` and
 * removes it only afterwards, so `waitForJobs` still sees a job that is running. Each job gets its
 * own `Job` snapshot when its turn comes, and the library is saved if the model's revision moved
 * meanwhile.
 */
#include "library/module_mods_queue.h"

#include "foundation/module_debugger.h"
#include "foundation/threads.h"
#include "foundation/window_requests.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_install.h"
#include "library/module_mods_load.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace qorda::mods {
namespace {

constexpr std::chrono::milliseconds pauseAfterJob(100);

std::mutex queueMutex;
std::condition_variable queueChanged;
/// The running job stays at the front until it is done.
std::deque<queueEntry> queue;
bool workerStarted = false;

void runJob(const Job& job, const queueEntry& entry)
{
    switch (entry.action) {
    case Action::load:
        doLoad(job);
        break;
    case Action::install:
        doInstall(job, entry.argument);
        break;
    case Action::uninstall:
        doUninstall(job, entry.argument);
        break;
    case Action::backup:
        doBackup(job, entry.argument);
        break;
    case Action::update:
        doUpdate(job, entry.argument);
        break;
    case Action::restore:
        doRestore(job, entry.argument);
        break;
    }
}

void run(const queueEntry& entry)
{
    const auto job = Job::begin(entry.game);
    if (!job) {
        debugger::add("mods::handleQueue() - WARNING: drop job ", static_cast<int>(entry.action), " {",
                      entry.argument,
                      entry.game.isSet() ? "}, the game folder has changed" : "}, no game folder is set");
        return;
    }

    // Read before the job runs, so that its commits show as a difference; a job that changed
    // nothing costs no save.
    const quint64 revision = modelRevision();
    runJob(*job, entry);
    // Only the cache remembers where and when a mod was installed from, and a power cut may come next.
    if (modelRevision() != revision)
        saveList(job->game);
}

queueEntry waitForEntry()
{
    std::unique_lock lock(queueMutex);
    queueChanged.wait(lock, [] { return !queue.empty(); });
    // A copy, since the lock ends here while the entry stays in the queue.
    return queue.front();
}

void removeFinishedEntry()
{
    const std::scoped_lock lock(queueMutex);
    // Still the entry that has just run: others only add at the back, and the worker alone
    // removes.
    queue.pop_front();
    queueChanged.notify_all();
}

[[noreturn]] void handleQueue()
{
    debugger::add("mods::handleQueue()");
    for (;;) {
        run(waitForEntry());
        removeFinishedEntry();
        std::this_thread::sleep_for(pauseAfterJob);
    }
}

} // namespace

void addToQueue(Action action, const QString& argument, const GameFolder& game)
{
    const std::scoped_lock lock(queueMutex);
    queue.push_back({action, argument, game});
    // The worker and `waitForJobs` wait on the same condition, so waking just one could wake the
    // wrong one.
    queueChanged.notify_all();
    // While this is false, the next call tries again, and the entries wait in the queue until
    // then.
    if (!workerStarted)
        workerStarted = threads::start(handleQueue);
}

void load()
{
    libraryLoaded.clear();
    addToQueue(Action::load, {});
}

void install(const QString& archive)
{
    addToQueue(Action::install, archive);
}

void restore(const QString& backupArchive)
{
    addToQueue(Action::restore, backupArchive);
}

void uninstall(const QString& key)
{
    addToQueue(Action::uninstall, key);
}

void backupMod(const QString& key)
{
    addToQueue(Action::backup, key);
}

void update(const QString& key)
{
    addToQueue(Action::update, key);
}

void switchGameFolder(const QString& folder)
{
    saveList();
    // After the save, which needs the old folder's mods, and before `freeAll`: from here on a
    // running job of the old folder can no longer commit, and what it committed earlier is emptied
    // out next.
    main::gameDirectory.set(folder);
    freeAll();
    load();
    windowMain::modListRebuild.post();
}

// Not for use within a job that matches, which would wait for its own end. `matches` runs with
// `queueMutex` held and must not queue anything.
void waitForJobs(const std::function<bool(const queueEntry&)>& matches)
{
    std::unique_lock lock(queueMutex);
    queueChanged.wait(lock, [&] { return std::ranges::none_of(queue, matches); });
}

} // namespace qorda::mods
