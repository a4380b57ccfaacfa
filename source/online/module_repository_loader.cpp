#include "online/module_repository_loader.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/json.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "library/module_mods_model.h"
#include "online/module_repository_cache.h"
#include "online/module_repository_thumbnails.h"
#include "platform/system.h"
#include "repository/module_repository_lookups.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace qorda::repository {
namespace {

const QString listFile = cacheFolder + "repositories.list";

// Both far above any real repository. A small file can stand for records that would exhaust the memory.
constexpr qint64 largestIndex = qint64{256} * 1024 * 1024;
constexpr qint64 memoryForAllIndexes = qint64{1024} * 1024 * 1024;

/// Held by a loader for its whole run, so that the next one waits until it has ended.
std::mutex loaderMutex;
std::stop_source latestLoader;

/// Keeps a loader from storing an index while the cache is being cleared.
std::mutex cacheMutex;

/// What a transfer has left in the cache file.
enum class Fetched { nothing, errorPage, document };

QString builtInAddress()
{
    return deployment::values().homeServer + "/repository/";
}

QList<repoEntry> readRepoEntries()
{
    QList<repoEntry> entries = {{builtInAddress()}};
    const auto list = files::read(listFile);
    if (!list) {
        debugger::add("repository::loadRepositoryList() - cannot read repositories.list");
        return entries;
    }
    for (QTextStream lines(*list); !lines.atEnd();)
        entries.append({lines.readLine()});
    return entries;
}

void logMainIndex(const main_json& index)
{
    constexpr const char* start = "repository::loadRepository() |";
    debugger::add(start, "---- Main Repository Info:");
    debugger::add(start, " Name: ", index.repository.name);
    debugger::add(start, " Description: ", index.repository.description);
    debugger::add(start, " Maintainer: ", index.repository.maintainer);
    debugger::add(start, " URL: ", index.repository.url);
    debugger::add(start, "----");
    debugger::add(start, " Mods Repositories: ", index.mods.size());
    debugger::add(start, "----");
}

/// Other error pages give themselves away when they are parsed, but any object passes for an index.
bool isErrorInDisguise(const http::Response& response, const QString& file)
{
    return !response.succeeded() && json::parseFile(file).root.value_or(json::Document()).isObject();
}

void stopLoader()
{
    const std::scoped_lock lock(repoMutex);
    std::exchange(latestLoader, {}).request_stop();
    reposLoaded.clear();
}

/// One load of all repositories.
class Loader {
public:
    explicit Loader(std::stop_token stop) : m_stop(std::move(stop)) {}

    void loadThread()
    {
        const std::scoped_lock lock(loaderMutex);
        if (!mods::libraryLoaded.waitUntilSet(m_stop))
            return;
        loadRepositoryList();
        // The documents were freed, but the allocator would keep their pages for the rest of the run.
        platform::releaseFreedMemory();
        unlessStopped([] {
            windowMain::repoListRebuild.post();
            windowMain::modListRebuild.post();
        });
    }

private:
    /// Everything that others can see of a loader happens in here. It is stopped under the same lock, so
    /// nothing slips through afterwards.
    void unlessStopped(const std::function<void()>& change) const
    {
        const std::scoped_lock lock(repoMutex);
        if (!m_stop.stop_requested())
            change();
    }

    void loadRepositoryList()
    {
        debugger::add("repository::loadRepositoryList()");
        QElapsedTimer timer;
        timer.start();
        unlessStopped([] {
            clearIndexes();
            windowMain::repoListRebuild.post();
            windowMain::sourceFilterRebuild.post();
            windowMain::progressRepo(0, locale::get("repository", "load"));
        });

        QList<repoEntry> repoEntries = readRepoEntries();
        bool allLoaded = true;
        for (qsizetype index = 0; index < repoEntries.size(); ++index) {
            if (m_stop.stop_requested())
                return;
            allLoaded &= loadRepository(repoEntries[index]);
            unlessStopped(
                [&] { windowMain::progressRepo(static_cast<int>((index + 1) * 100 / repoEntries.size())); });
        }

        unlessStopped([&] {
            debugger::add("repository::loadRepositoryList() - finished loading repositories in ",
                          timer.elapsed(), " ms");
            windowMain::progressRepo(windowMain::hideBar,
                                     locale::get("repository", allLoaded ? "loaded" : "load_failed"));
            reposLoaded.set();
        });
    }

    /// True when the main index links to mod indexes and all of them were loaded.
    bool loadRepository(repoEntry& entry)
    {
        debugger::add("repository::loadRepository() ", entry.url);
        if (updateAvailable || downloadRepository(entry.url) == Fetched::nothing)
            return false;
        const auto index = readMainIndexFile(getRepoFile(entry.url));
        if (!index)
            return false;

        entry.main = *index;
        logMainIndex(entry.main);
        if (entry.url == builtInAddress() && !checkForUpdate(entry.main.QORDA))
            return false;

        bool allLoaded = !entry.main.mods.isEmpty();
        for (const repo_link& link : std::as_const(entry.main.mods)) {
            if (m_stop.stop_requested())
                return false;
            debugger::add("repository::loadRepository() - load mods repository {", link.url, "}...");
            dropStaleCache(link);
            allLoaded &= loadRepositoryMods(link.url, link.enc);
        }
        return allLoaded;
    }

    /// False when this build is outdated, which disables the repositories.
    bool checkForUpdate(const qorda& newest) const
    {
        if (newest.build <= main::buildNumber) {
            debugger::add("repository::loadRepository() - QORDA is up to date");
            return true;
        }
        debugger::add("repository::loadRepository() - QORDA update available: ", newest.version);
        unlessStopped([&] {
            updateAvailable = true;
            clearIndexes();
            customEventUpdate.post(newest.url);
        });
        return false;
    }

    bool loadRepositoryMods(const QString& address, const QString& enc)
    {
        debugger::add("repository::loadRepositoryMods() ", address);
        const QString cache = getRepoFile(address);
        Fetched fetched = Fetched::document;
        if (!files::size(cache)) {
            debugger::add("repository::loadRepositoryMods() - download: ", address);
            fetched = downloadRepository(address);
        }
        if (fetched == Fetched::nothing)
            return false;

        auto content = readModIndexFile(cache, enc, m_memoryLeft);
        // Kept, it would stand in for the index long after the server has recovered.
        if (fetched == Fetched::errorPage)
            files::remove(cache);
        if (!content || fetched == Fetched::errorPage)
            return false;

        const auto index = std::make_shared<LoadedIndex>(address, std::move(*content));
        unlessStopped([&] {
            debugger::add("repository::loadRepositoryMods() - ", index->mods().size(), " mods in repository");
            publishIndex(index);
            windowMain::sourceFilterRebuild.post();
        });
        return true;
    }

    Fetched downloadRepository(const QString& address) const
    {
        debugger::add("repository::downloadRepository(", address, ")");
        QElapsedTimer timer;
        timer.start();

        const QString cache = getRepoFile(address);
        const QString temporary = cache + ".tmp";
        const http::Response response =
            http::getToFile({.url = address, .sizeLimit = largestIndex, .stop = m_stop}, temporary);
        if (response.completed && !isErrorInDisguise(response, temporary) && store(cache, temporary)) {
            debugger::add("repository::downloadRepository() - download successfull (", timer.elapsed(),
                          " ms)");
            return response.succeeded() ? Fetched::document : Fetched::errorPage;
        }
        files::remove(temporary);
        debugger::add("repository::downloadRepository() - ERROR: failed to download repository");
        debugger::add("          ", response.outcome());
        return Fetched::nothing;
    }

    bool store(const QString& cache, const QString& temporary) const
    {
        const std::scoped_lock lock(cacheMutex);
        return !m_stop.stop_requested() && files::replaceWith(cache, temporary);
    }

    std::stop_token m_stop;
    qint64 m_memoryLeft = memoryForAllIndexes;
};

} // namespace

void prepareFolders()
{
    misc::CreateDirectory(cacheFolder);
    misc::CreateDirectory(thumbnailFolder);
    if (!files::hasContent(listFile)) {
        debugger::add("repository::init() - create repositories.list");
        if (!files::exists(listFile))
            std::ignore = files::replace(listFile, {});
    }
}

void init()
{
    debugger::add("repository::init()");
    stopLoader();
    threads::start([stop = latestLoader.get_token()] { Loader(stop).loadThread(); });
}

void clearCache()
{
    // First, or what it is fetching now would pass for fresh.
    stopLoader();
    const std::scoped_lock lock(cacheMutex);
    removeCachedIndexes();
    init();
}

} // namespace qorda::repository
