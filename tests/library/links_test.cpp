/*
 * Checks how an installed mod is tied to its entry in the online index: which link it gets,
 * whether the entry counts as an update, and which entries are marked as installed. The tests
 * publish a small index, put records straight into the model or pass them by value, and compare
 * the answers. Index, model and the setting "compareVersion" are shared state, so the order of
 * publishing, adding and asking matters within a test.
 */
#include "foundation/module_settings.h"
#include "library/fixture.h"
#include "library/module_mods_install.h"
#include "library/module_mods_links.h"
#include "library/module_mods_queue.h"
#include "support/indexes.h"

namespace qorda::test {
namespace {

using testing::ElementsAre;

class Links : public LibraryTest {
protected:
    // The entries are the text of a JSON array, brackets included, since they are pasted into the
    // document as they are.
    static void publish(const QByteArray& entries)
    {
        publishIndex("index", R"({"repo_info": {"source": "doduze"}, "mods": )" + entries + '}');
    }

    // Commits a record without making a folder for it, so the next load of the library drops it
    // again.
    static void addRecord(const QString& id, const mods::aux& aux)
    {
        const mods::Job job{mods::GameFolder::inUse()};
        job.commit([&](mods::Model& model) { model.insert(id, {.vlm_id = id, .name = id, .aux = aux}); });
    }

    // Leaves source and id unset, so that only the version and the time can decide.
    static repository::ModRef entry(const QString& version, qint64 timechanged)
    {
        return std::make_shared<repository::mod>(
            repository::mod{.version = version, .timechanged = timechanged});
    }
};

TEST_F(Links, PreferWhereAModWasInstalledFrom)
{
    // The columns are installSource, vlnetID, workshopID and the link. A source with an id wins
    // over both numbers, and a file number of 0 is left off: "doduze/12/0" gives "doduze/12" in
    // spite of the 5. A source with id 0 only says which number to prefer, so "workshop/0" takes
    // 777, or falls back to 12 if there is no workshopID. Without a source vlnetID goes first.
    const std::tuple<QString, qint64, qint64, QString> cases[] = {
        {"workshop/777/3", 12, 0, "workshop/777/3"},
        {"doduze/12/0", 5, 777, "doduze/12"},
        {"", 12, 777, "doduze/12"},
        {"", 0, 777, "workshop/777"},
        {"workshop/0", 12, 777, "workshop/777"},
        {"workshop/0", 12, 0, "doduze/12"},
        {"vlnet/0", 12, 777, "doduze/12"},
        {"/1/2", 0, 0, ""},
    };
    for (const auto& [source, community, workshop, expected] : cases) {
        EXPECT_EQ(mods::getRepoLink(
                      {.aux = {.vlnetID = community, .workshopID = workshop, .installSource = source}}),
                  expected)
            << source.toStdString();
    }
}

TEST_F(Links, VersionsCompareFieldByField)
{
    // Fields compare as numbers, so 1.10 is above 1.9, and missing ones count as 0, so 1.0 equals
    // 1 but 1.2 is below 1.2.1. The entry's time, 2, is later than the installDate, 1, in each
    // row: the rows that expect false also show that a later time does not overrule the versions.
    const std::tuple<QString, QString, bool> cases[] = {
        {"1.2", "1.3", true},    {"1.3", "1.3", false},     {"1.9", "1.10", true}, {"1.10", "1.9", false},
        {"1.10", "2", true},     {"2.0", "1.99", false},    {"1.0", "1", false},   {"1.2", "1.2.1", true},
        {"1.2", "1.2.0", false}, {"1.2", "1.3 beta", true}, {"1.0", "new", false}, {"", "1.0", false},
    };
    for (const auto& [own, offered, expected] : cases) {
        EXPECT_EQ(mods::isUpdateAvailable({.version = own, .aux = {.installDate = 1}}, entry(offered, 2)),
                  expected)
            << own.toStdString() << " against " << offered.toStdString();
    }
}

TEST_F(Links, TimesDecideWithoutAVersionOrWhenTheSettingsSaySo)
{
    // The entry has no version, so its time 2 is held against the installDate 1.
    EXPECT_TRUE(mods::isUpdateAvailable({.version = "1.0", .aux = {.installDate = 1}}, entry("", 2)));

    settings::setInteger("", "compareVersion", 0);
    // The entry changed at 2000, and its version 9.0 must play no part. One known time before that
    // is enough, whichever of the two it is; an equal time is not. A 0 means that the time is
    // unknown, so {0, 3000} rests on the 3000 alone, and {0, 0} gives no update.
    const std::tuple<qint64, qint64, bool> cases[] = {
        {1000, 3000, true}, {3000, 1000, true}, {2000, 2000, false}, {0, 3000, false}, {0, 0, false}};
    for (const auto& [downloaded, installDate, expected] : cases) {
        const mods::mod record{.version = "1.0",
                               .aux = {.installDate = installDate, .repoTimeChanged = downloaded}};
        EXPECT_EQ(mods::isUpdateAvailable(record, entry("9.0", 2000)), expected)
            << downloaded << ' ' << installDate;
    }
}

TEST_F(Links, TheEntryThatAModCameFromIsNoUpdateUntilItChanges)
{
    const auto offered = [](qint64 timechanged) {
        return std::make_shared<repository::mod>(
            repository::mod{.source = "doduze", .id = 1, .version = "1.2.1", .timechanged = timechanged});
    };
    // Only the first three rows name this very entry with a known download time, and there the
    // entry's own time decides: 500 and 400 are no news, 600 is. The other rows fall back to the
    // usual rules, which find an update either way: 1.2 is below 1.2.1, and the installDate 1 is
    // before 500.
    const std::tuple<QString, qint64, qint64, bool> cases[] = {
        {"doduze/1/4", 500, 500, false},
        {"doduze/1/4", 500, 400, false},
        {"doduze/1/4", 500, 600, true},
        {"doduze/2/4", 500, 500, true},
        {"workshop/1/4", 500, 500, true},
        {"doduze/1/4", 0, 500, true},
        {"", 500, 500, true},
    };
    for (const int compareVersion : {1, 0}) {
        settings::setInteger("", "compareVersion", compareVersion);
        for (const auto& [source, downloaded, changed, expected] : cases) {
            const mods::mod record{
                .version = "1.2",
                .aux = {.installDate = 1, .repoTimeChanged = downloaded, .installSource = source}};
            EXPECT_EQ(mods::isUpdateAvailable(record, offered(changed)), expected)
                << compareVersion << ' ' << source.toStdString() << ' ' << downloaded << ' ' << changed;
        }
    }
}

TEST_F(Links, AModJustDownloadedFromItsEntryIsUpToDate)
{
    const auto publishVersion = [](const char* timechanged) {
        publish(R"([{"source": "doduze", "id": 1, "version": "1.2.1", "timechanged": )" +
                QByteArray(timechanged) + R"(, "files": [{"fileid": 4, "foldername": "ann_bridge_1"}]}])");
    };
    publishVersion("500");
    const QString archive = modArchive("ann_bridge_1", modFiles("Bridge", 2));
    // The install takes source and time from this file beside the archive. The mod calls itself
    // 1.2 where the entry says 1.2.1, so by version alone it would look outdated right after its
    // download.
    writeFile(
        archive + ".meta",
        R"({"source": "doduze", "id": 1, "version": "1.2.1", "timechanged": 500, "installSource": "doduze/1/4"})");
    ASSERT_EQ(install(archive), installed);
    ASSERT_EQ(recordOf("ann_bridge_1").version, "1.2");
    EXPECT_FALSE(mods::isUpdateAvailable(recordOf("ann_bridge_1")));

    // Only the time changes; the version offered is still 1.2.1.
    publishVersion("600");
    EXPECT_TRUE(mods::isUpdateAvailable(recordOf("ann_bridge_1")));
}

TEST_F(Links, WorkshopItemsAreNeverOutdated)
{
    // By version, 2.0 against 1.0, this would be an update; that it comes from the workshop has to
    // be checked first, also when the caller passes the entry.
    publish(R"([{"source": "workshop", "id": 777, "version": "2.0", "files": [{"foldername": "*777_1"}]}])");
    const mods::mod item{.vlm_id = "*777_1", .version = "1.0", .aux = {.installDate = 1, .workshopID = 777}};
    EXPECT_FALSE(mods::canUpdate(item));
    EXPECT_FALSE(mods::isUpdateAvailable(item));
    EXPECT_FALSE(mods::isUpdateAvailable(item, repository::getModByFoldername("*777_1")));
    EXPECT_TRUE(mods::canUpdate({.vlm_id = "ann_bridge_1"}));
}

TEST_F(Links, AModWithoutAnEntryIsLoggedOncePerLoad)
{
    addRecord("cat_tram_1", {.vlnetID = 9});
    const QString missing = "mods::getRepoMod() Could not find a mod for cat_tram_1 in online repository";
    for (int rebuild = 0; rebuild < 3; ++rebuild)
        EXPECT_FALSE(mods::getRepoMod(recordOf("cat_tram_1")));
    // Three lookups leave one message. Only a new load of the library, below, makes the same miss
    // worth logging again.
    EXPECT_EQ(timesLogged(missing), 1);
    EXPECT_EQ(timesLogged("repository::findModByID(doduze/9)"), 1);

    publish(R"([{"source": "doduze", "id": 9}])");
    EXPECT_TRUE(mods::getRepoMod(recordOf("cat_tram_1")));

    publish("[]");
    mods::load();
    finishJobs();
    // The load has dropped the record, as no folder stands behind it.
    addRecord("cat_tram_1", {.vlnetID = 9});
    EXPECT_FALSE(mods::getRepoMod(recordOf("cat_tram_1")));
    EXPECT_FALSE(mods::getRepoMod(recordOf("cat_tram_1")));
    EXPECT_EQ(timesLogged(missing), 2);
}

TEST_F(Links, AModIsFoundAndUpdatedByItsFolderNameElseByItsLink)
{
    // The folder name matches in spite of its upper case, and it goes before the link:
    // ann_bridge_1 has vlnetID 2 and still gets entry 1. The second entry names no folder and can
    // be found by its id only.
    publish(
        R"([{"source": "doduze", "id": 1, "version": "2", "files": [{"fileid": 4, "foldername": "ANN_bridge_1"}]},
                {"source": "doduze", "id": 2, "files": [{"fileid": 5}]}])");
    addRecord("ann_bridge_1", {.vlnetID = 2});
    addRecord("bob_road_1", {.vlnetID = 2});
    addRecord("cat_tram_1", {});

    EXPECT_EQ(mods::getRepoMod(recordOf("ann_bridge_1")), repository::getMod("doduze", 1));
    EXPECT_EQ(mods::getRepoMod(recordOf("bob_road_1")), repository::getMod("doduze", 2));
    EXPECT_FALSE(mods::getRepoMod({}));
    EXPECT_TRUE(mods::isUpdateAvailable({.vlm_id = "ann_bridge_1", .version = "1.0"}));
    EXPECT_FALSE(mods::isUpdateAvailable(recordOf("cat_tram_1")));
    EXPECT_TRUE(logged("mods::getRepoMod() Could not find a mod for cat_tram_1 in online repository"));

    QStringList links;
    mods::updateLinkHandler = [&](const QString& link) { links.append(link); };
    for (const char* key : {"ann_bridge_1", "bob_road_1", "cat_tram_1", ""})
        mods::update(key);
    // Waits for the updates before the links are read.
    finishJobs();
    // A file number is added only where the folder name matched a file, so "doduze/2" comes
    // without its 5. The handler is called with an empty link for a mod without an entry and for
    // an empty key.
    EXPECT_THAT(links, ElementsAre("doduze/1/4", "doduze/2", "", ""));
}

TEST_F(Links, TheInstalledMarksFollowTheModel)
{
    // The file without a folder name and the entry with id 0 must not match records that lack
    // those values.
    publish(R"([{"source": "doduze", "id": 1, "files": [{"foldername": "ann_bridge_1"}, {}]},
                {"source": "doduze", "id": 2}, {"source": "vlnet", "id": 2}, {"source": "workshop", "id": 2},
                {"source": "doduze", "id": 3}, {"source": "vlnet", "id": 3}, {"source": "workshop", "id": 4},
                {"source": "other", "id": 5}, {"source": "doduze", "id": 0}])");
    // Brings the marks up to date first, as they do not follow a commit by themselves here.
    const auto marked = [] {
        repository::updateInstalledState();
        QStringList links;
        for (const repository::mod& record : repository::loadedIndexes().at(0)->mods()) {
            if (record.installed)
                links.append(record.source + '/' + QString::number(record.id));
        }
        return links;
    };

    addRecord("ann_bridge_1", {.installSource = "other/5/1"});
    EXPECT_THAT(marked(), ElementsAre("doduze/1"));
    // vlnetID 2 marks that id for doduze and vlnet but not for the workshop, while installSource
    // marks its own source only: doduze/3, not vlnet/3.
    addRecord("bob_road_1", {.vlnetID = 2, .workshopID = 4, .installSource = "doduze/3/1"});
    EXPECT_THAT(marked(),
                testing::UnorderedElementsAre("doduze/1", "doduze/2", "vlnet/2", "doduze/3", "workshop/4"));
    mods::freeAll();
    EXPECT_THAT(marked(), ElementsAre());
}

} // namespace
} // namespace qorda::test
