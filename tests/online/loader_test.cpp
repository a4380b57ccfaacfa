/*
 * Checks how the loader brings indexes from the servers and the cache into the program. A load
 * fetches the built-in main index, then those in the list file, and for each the mod indexes it
 * links to, which may come from the cache while they are young enough. The fixture serves mod 1
 * through a link with an age of 3600 seconds. Tests change a route, a cache file or its age
 * between loads and tell from the published mods and the number of requests which source was used.
 */
#include "foundation/files.h"
#include "foundation/module_aes.h"
#include "foundation/module_main.h"
#include "library/module_mods_model.h"
#include "online/fixture.h"
#include "online/module_repository_cache.h"
#include "online/module_repository_loader.h"
#include "online/module_repository_thumbnails.h"
#include "repository/module_repository_lookups.h"

namespace qorda::test {
namespace {

using namespace std::chrono_literals;
using repository::getMod;
using repository::getRepoFile;
using testing::ElementsAre;

class Loader : public OnlineTest {
protected:
    Loader()
    {
        server.serve("/repository/", mainIndex({link(modsAddress, 3600)}));
        server.serve("/mods", modIndex({modRecord(1)}));
    }

    /// A further main index, with mod 2 of the source "further".
    void serveFurtherRepository(qint64 newestBuild = 0)
    {
        server.serve("/further", mainIndex({link(server.url("/further-mods"))}, newestBuild));
        server.serve("/further-mods", modIndex({modRecord(2)}, "further"));
        // The line ends with "\r\n", which must not become part of the address.
        writeFile(listFile, server.url("/further\r\n").toUtf8());
    }

    /// Leaves a loader in the middle of an index with mod 9, which the server then no longer offers.
    void startLoaderThatHangs()
    {
        server.serveHeldBack("/mods", modIndex({modRecord(9)}));
        repository::init();
        // Content in the temporary file proves that the transfer has begun, so what follows
        // happens in the middle of it.
        ASSERT_TRUE(waitUntil([&] { return files::hasContent(modsCache + ".tmp"); }));
        // The new route serves later requests, while the one under way keeps hanging with mod 9.
        server.serve("/mods", modIndex({modRecord(1)}));
    }

    const QString listFile = "repositories/repositories.list";
    const QString modsAddress = server.url("/mods");
    // Members are initialised in the order of their declaration, so the address has to stand
    // before this one.
    const QString modsCache = getRepoFile(modsAddress);
};

TEST_F(Loader, LoadsTheListedRepositoriesAfterTheBuiltInOneAndTellsTheWindow)
{
    serveFurtherRepository();
    std::size_t indexesInList = 0;
    std::size_t indexesInFilter = 0;
    std::size_t indexesForUpdates = 0;
    // Each handler notes how many indexes are published when it runs. A count of 2 shows that the
    // window is told after both are in place.
    windowMain::repoListRebuild.bind([&] { indexesInList = repository::loadedIndexes().size(); });
    windowMain::sourceFilterRebuild.bind([&] { indexesInFilter = repository::loadedIndexes().size(); });
    windowMain::modListRebuild.bind([&] { indexesForUpdates = repository::loadedIndexes().size(); });

    EXPECT_EQ(load(), loaded);

    // Two repositories make two steps of 50.
    EXPECT_THAT(barValues(), ElementsAre(0, 50, 100, windowMain::hideBar));
    EXPECT_TRUE(getMod("doduze", 1));
    EXPECT_TRUE(getMod("further", 2));
    EXPECT_EQ(repository::loadedIndexes().at(0)->address(), modsAddress);
    // The window events can be handled after `load` has returned, hence the wait.
    EXPECT_TRUE(
        waitUntil([&] { return indexesInList == 2 && indexesInFilter == 2 && indexesForUpdates == 2; }));
}

TEST_F(Loader, NamesACacheFileAfterTheUtf16OfItsAddress)
{
    // The expected name is written out, since a file cached under this name would not be found if
    // the name were derived in another way.
    EXPECT_EQ(getRepoFile("https://qorda.example/repository/"),
              "repositories/f7159f08cae7a7fa6e0e5e7ad859a9af.json");
}

TEST_F(Loader, WaitsForTheModLibrary)
{
    // The fixture has loaded a library already, so the flag is cleared to make the loader wait.
    mods::libraryLoaded.clear();
    // Atomic, because the handler may run in a thread of the server.
    std::atomic<bool> askedTooEarly = false;
    server.route("/repository/", [&](const auto&, auto& response) {
        askedTooEarly = !mods::libraryLoaded.isSet();
        response.set_content(mainIndex({link(modsAddress)}).toStdString(), "application/json");
    });

    repository::init();
    // The second call replaces a loader that is still waiting, so the home server gets a single
    // request in the end.
    repository::init();
    addMod(folderOf(1), modFiles("Mod 1"));
    loadLibrary();

    EXPECT_EQ(waitForLoader(), loaded);
    EXPECT_FALSE(askedTooEarly);
    EXPECT_EQ(server.requests("/repository/").size(), 1U);
}

TEST_F(Loader, UsesACacheUpToItsAgeAndAlwaysFetchesTheMainIndex)
{
    // The server offers mod 2 and the cache file mod 1, so the mod that is found tells where the
    // index came from.
    server.serve("/mods", modIndex({modRecord(2)}));
    std::size_t loads = 0;
    const auto loadWithCacheAged = [&](std::chrono::seconds age) {
        // The clock may tick between setting the age and reading it.
        do {
            // The age may have grown by a second when the loader reads it. The round is repeated,
            // up to 50 times, until the log shows exactly the age that was set.
            writeFile(modsCache, modIndex({modRecord(1)}));
            setAge(modsCache, age);
            ASSERT_EQ(load(), loaded);
        } while (++loads < 50 && !logged(QString("local age: %1, remote age: 3600").arg(age.count())));
    };

    // An age equal to the limit still counts as fresh.
    loadWithCacheAged(3600s);
    EXPECT_TRUE(getMod("doduze", 1));

    loadWithCacheAged(7200s);
    EXPECT_FALSE(getMod("doduze", 1));
    EXPECT_EQ(readFile(modsCache), modIndex({modRecord(2)}));

    writeFile(modsCache, modIndex({modRecord(1)}));
    // One second above the limit is too old. A tick of the clock only makes the file older, so
    // this case needs no repetition.
    setAge(modsCache, 3601s);
    load();
    EXPECT_TRUE(getMod("doduze", 2));
    // One request for each load in the loop and one for the last `load`: the main index was
    // fetched even when the mod index came from the cache.
    EXPECT_EQ(server.requests("/repository/").size(), loads + 1);
}

TEST_F(Loader, NeverFallsBackOnACacheThatIsOutOfDate)
{
    ASSERT_EQ(load(), loaded);
    // Two hours are more than the 3600 seconds that the link allows.
    setAge(modsCache, 2h);
    server.serveCutOff("/mods", modIndex({modRecord(1)}));
    EXPECT_EQ(load(), loadFailed);
    EXPECT_FALSE(getMod("doduze", 1));

    server.serve("/mods", modIndex({modRecord(1)}));
    ASSERT_EQ(load(), loaded);
    // The main index has a cache file too. It must stay unchanged when the transfer fails, but it
    // may not stand in for the answer.
    const QByteArray cached = readFile(getRepoFile(server.url("/repository/")));
    server.serveCutOff("/repository/", cached);
    EXPECT_EQ(load(), loadFailed);
    EXPECT_FALSE(getMod("doduze", 1));
    EXPECT_EQ(readFile(getRepoFile(server.url("/repository/"))), cached);
}

TEST_F(Loader, KeepsAnEncipheredIndexEncipheredAndFetchesADamagedOneAgain)
{
    // `encrypt` changes the array in place, so from here on it holds what the server sends and the
    // cache has to keep.
    QByteArray enciphered = modIndex({modRecord(1)});
    ASSERT_TRUE(aes::encrypt(enciphered));
    // The third argument marks the index as enciphered, so the plain text that is still served
    // cannot be read.
    server.serve("/repository/", mainIndex({link(modsAddress, 3600, "aes_1")}));

    EXPECT_EQ(load(), loadFailed) << "the index is still served as plain text";
    EXPECT_TRUE(logged("repository::loadRepositoryMods() - ERROR: could not parse JSON"));

    server.serve("/mods", enciphered);
    for (const char* from : {"the server", "the cache"}) {
        EXPECT_EQ(load(), loaded) << from;
        EXPECT_TRUE(getMod("doduze", 1)) << from;
    }
    EXPECT_EQ(readFile(modsCache), enciphered);
    // The failed load made the first request and "the server" round the second. A plain index kept
    // in the cache would have saved the second, and "the cache" round needs none.
    EXPECT_EQ(server.requests("/mods").size(), 2U);
}

TEST_F(Loader, FailsOnAnEmptyLineOfTheListAndOnAMainIndexWithoutLinks)
{
    server.serve("/bare", mainIndex({}));
    // The first list has one empty line, the second names a main index that links to nothing. Both
    // fail the load without touching mod 1 of the built-in repository.
    for (const QString& list : {QString("\n"), server.url("/bare")}) {
        writeFile(listFile, list.toUtf8());
        EXPECT_EQ(load(), loadFailed);
        EXPECT_TRUE(getMod("doduze", 1));
    }

    // A missing list is no failure: the built-in repository is loaded alone.
    files::remove(listFile);
    EXPECT_EQ(load(), loaded);
    EXPECT_TRUE(logged("repository::loadRepositoryList() - cannot read repositories.list"));
}

TEST_F(Loader, AnnouncesANewerBuildOnceAndStaysDisabled)
{
    QStringList announced;
    repository::customEventUpdate.bind([&](const QString& page) { announced.append(page); });
    // The further index names a newer build and the built-in one the present build, so an
    // announcement would have to come from the wrong index.
    serveFurtherRepository(main::buildNumber + 1);
    server.serve("/repository/", mainIndex({link(modsAddress)}, main::buildNumber));
    EXPECT_EQ(load(), loaded) << "only the built-in index may announce a build";
    EXPECT_TRUE(logged("QORDA is up to date"));

    server.serve("/repository/", mainIndex({link(modsAddress)}, main::buildNumber + 1));
    EXPECT_EQ(load(), loadFailed);
    // The second try must fail by itself: the counts below show that it sent no request and
    // announced nothing.
    EXPECT_EQ(load(), loadFailed);

    EXPECT_THAT(announced, ElementsAre("https://new.example/"));
    EXPECT_TRUE(logged("QORDA update available: 2.0"));
    // What the first load had published is gone as well.
    EXPECT_TRUE(repository::loadedIndexes().empty());
    // One request from the load that succeeded and one from the load that found the newer build.
    EXPECT_EQ(server.requests("/repository/").size(), 2U);
    EXPECT_EQ(server.requests("/further").size(), 1U);
}

TEST_F(Loader, IsCutOffInMidTransferByTheNextAndChangesNothingMore)
{
    serveFurtherRepository();
    startLoaderThatHangs();
    deliverRequests();

    EXPECT_EQ(load(), loaded);

    EXPECT_TRUE(logged("the transfer was stopped"));
    // These are the values of a single run; a stopped loader that went on would add its own.
    EXPECT_THAT(barValues(), ElementsAre(0, 50, 100, windowMain::hideBar));
    // The hanging loader had not reached the further repository, and after being stopped it must
    // not get there.
    EXPECT_EQ(server.requests("/further").size(), 1U);
    EXPECT_EQ(readFile(modsCache), modIndex({modRecord(1)}));
    EXPECT_FALSE(files::exists(modsCache + ".tmp"));
}

TEST_F(Loader, FetchesEveryIndexAnewAfterTheCacheIsClearedAndKeepsTheRest)
{
    // The picture's name ends in ".json" like that of a cached index, so clearing by the ending
    // alone would remove it too.
    const QString thumbnail = repository::thumbnailFolder + "ab/picture.json";
    writeFile(thumbnail, "picture");
    writeFile("repositories/old.json", "{}");
    serveFurtherRepository();
    startLoaderThatHangs();

    // The held transfer can now end just while the cache is being cleared. Its index with mod 9
    // must not take the place of the one fetched anew.
    server.release();
    repository::clearCache();

    EXPECT_EQ(waitForLoader(), loaded);
    EXPECT_TRUE(getMod("doduze", 1));
    EXPECT_TRUE(getMod("further", 2));
    EXPECT_FALSE(files::exists("repositories/old.json"));
    EXPECT_TRUE(files::exists(thumbnail));
}

} // namespace
} // namespace qorda::test
