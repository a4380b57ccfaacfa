/*
 * Checks how the library is built from the mod folders and the cache QORDA/mods.json, and how it
 * is saved. A load merges the cached records with what the folders hold and runs a mod's script
 * only if its record is missing, damaged or out of date. Most tests prepare folders or a cache,
 * load, and then look at the records, the log or the file written. To load afresh, the model is
 * emptied with mods::freeAll() first, and anything to be kept has to be saved before that.
 */
#include "foundation/files.h"
#include "foundation/module_locale.h"
#include "library/fixture.h"
#include "library/module_mods_cache.h"
#include "support/child_process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace qorda::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

class Load : public LibraryTest {
protected:
    /// Ends the program and starts it again. Returns how many mods had their scripts run.
    static qsizetype restart()
    {
        // The log is never emptied in between, so runs are counted as the difference in this
        // message.
        const QString running = "lua::parseModLua() - read";
        const qsizetype before = timesLogged(running);
        // Has to come before freeAll(), since a library that is not loaded is not saved.
        mods::saveList();
        mods::freeAll();
        loadLibrary();
        return timesLogged(running) - before;
    }

    const QString cache = game + "QORDA/mods.json";
    const QString workshop = root + "steamapps/workshop/content/0/";
};

TEST_F(Load, FindsTheModsOfAllFourFolders)
{
    const Tree mod = modFiles("A mod");
    // The literal is split because a hex escape takes in all hex digits that follow: \xBF4711
    // would be one escape. Only the first line counts, without byte order mark and line end, so
    // the id is 4711 and not 12.
    addMod("ann_both_1", with(mod, {{"workshop_fileid.txt", "\xEF\xBB\xBF"
                                                            "4711\r\n12"}}));
    // An empty mod.lua is enough if there is something beside it; ann_empty_1, which has nothing
    // else, is left out. The name is then made from the folder's, without author and version.
    addMod("ann_res_only_3", {{"mod.lua", {}}, {"res/x", "x"}});
    addMod("ann_empty_1", {{"mod.lua", {}}});
    addMod("no id", mod);
    addMod("kolvagames_no_costs_1", mod);
    writeFile(game + "mods/ann_file_1", "x");
    writeTree(workshop + "123456", mod);
    // Not a number throughout, so it is no workshop item.
    writeTree(workshop + "123abc", mod);
    // These folders hold no script. That is enough for a draft or a DLC whose name has the form of
    // an id, but not for a workshop item. The second ann_both_1 must give way to the mod of that
    // name.
    for (const QString& folder :
         {workshop + "99", game + "userdata/staging_area/ann_draft_1", game + "userdata/staging_area/draft",
          game + "dlcs/ann_both_1", game + "dlcs/ann_pack_1", game + "maps/ann_map_1/res"})
        QDir().mkpath(folder);
    loadLibrary();

    EXPECT_THAT(installedKeys(), ElementsAre("*123456_1", "?ann_draft_1", "ann_both_1", "ann_pack_1",
                                             "ann_res_only_3", "kolvagames_no_costs_1"));
    EXPECT_EQ(recordOf("ann_both_1").aux.type + ' ' + recordOf("ann_pack_1").aux.type, "mod dlc");
    EXPECT_TRUE(logged("mods::loadList() - WARNING: skipping DLC {ann_both_1},  already found as mod!"));
    EXPECT_EQ(recordOf("*123456_1").name, "A mod");
    EXPECT_EQ(recordOf("*123456_1").aux.workshopID, 123456);
    EXPECT_EQ(recordOf("ann_both_1").aux.workshopID, 4711);
    EXPECT_EQ(recordOf("ann_res_only_3").name, "res_only");
    EXPECT_TRUE(recordOf("kolvagames_no_costs_1").aux.isVanilla);
    EXPECT_TRUE(mods::libraryLoaded.isSet());
    EXPECT_THAT(progressTexts(windowMain::ProgressRow::mod), ElementsAre("Load library", "Library loaded"));
}

TEST_F(Load, RunsOnlyTheScriptsThatMayHaveChanged)
{
    for (const QString id : {"ann_bridge_1", "bob_road_1", "cat_tram_1"}) {
        addMod(id, modFiles("Before"));
        // Dated back so that a script written later in the test has a newer date than the one in
        // the cache.
        setAge(game + "mods/" + id + "/mod.lua", 1h);
    }
    EXPECT_EQ(restart(), 3);
    EXPECT_EQ(restart(), 0);

    addMod("ann_bridge_1", modFiles("After"));
    files::remove(game + "mods/cat_tram_1");
    EXPECT_EQ(restart(), 1);
    EXPECT_EQ(recordOf("ann_bridge_1").name, "After");
    EXPECT_THAT(installedKeys(), ElementsAre("ann_bridge_1", "bob_road_1"));

    // Cached texts are in the language they were read in, so both remaining scripts run again.
    locale::use("de");
    EXPECT_EQ(restart(), 2);

    addMod("bob_road_1", {{"mod.lua", "not Lua"}});
    // Half an hour ago is later than the date of the script before it, but earlier than its last
    // run. One more run therefore shows that the time of that run is not what counts.
    setAge(game + "mods/bob_road_1/mod.lua", 30min);
    EXPECT_EQ(restart(), 1);
    // The failure is cached too: a broken script is not tried again until it or the language
    // changes, and the record keeps its last good name.
    EXPECT_EQ(restart(), 0);
    EXPECT_TRUE(recordOf("bob_road_1").aux.luaParseError);
    EXPECT_EQ(recordOf("bob_road_1").name, "Before");
    locale::use("en");
    EXPECT_EQ(restart(), 2);
    addMod("bob_road_1", modFiles("Repaired"));
    EXPECT_EQ(restart(), 1);
    EXPECT_FALSE(recordOf("bob_road_1").aux.luaParseError);
}

TEST_F(Load, TheCacheKeepsEveryMemberOfARecord)
{
    // The luaDate far in the future, the language and the sv make the record count as current, so
    // the script with the name "Never read" is not run. The steamId is beyond 2^53 and odd, so it
    // would not survive a detour through a double.
    const QByteArray document = R"({"ann_bridge_2": {
        "vlm_id": "ann_bridge_2", "name": "Brücke", "version": "2.7", "majorVersion": 2, "minorVersion": 7,
        "severityAdd": "a", "severityRemove": "r", "description": "d", "url": "u", "minGameVersion": 3, "tags": ["t"],
        "authors": [{"name": "n", "role": "r", "text": "t", "vlnetId": 1, "steamId": 76561198000000001, "steamProfile": "p"}],
        "dependencies": [{"mod": "m", "version": 1, "steamId": 2, "vlnetId": 3, "exactMatch": 1}],
        "settings": [{"key": "k", "type": "table", "name": "n", "Default": "D", "defaultLiteral": "\"D\\252\"",
            "description": "d", "image": "i",
            "order": 1, "min": 0.5, "max": 9, "multiSelect": 0, "im": 4, "tableDefaults": ["1"],
            "tableValues": [{"text": "t", "value": "1"}]}],
        "aux": {"type": "mod", "luaLanguage": "en", "installSource": "doduze/1/2", "isVanilla": 0, "sv": 2410,
            "luaDate": 99999999999, "installDate": 5, "repoTimeChanged": 6, "vlnetID": 7, "workshopID": 8,
            "hidden": 1, "luaParseError": 1, "backup": {"time": 9, "filename": "f"}}}})";
    addMod("ann_bridge_2", modFiles("Never read"));
    writeFile(cache, document);
    loadLibrary();

    // With the old file gone, what is compared below must have been written by the save.
    files::remove(game + "QORDA");
    EXPECT_TRUE(mods::saveList());
    // Compared as parsed documents, so that spacing and the order of members do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(readFile(cache)).toJson(), QJsonDocument::fromJson(document).toJson());
}

TEST_F(Load, RunsAScriptAgainWhoseCachedTextDefaultHasLostItsBytes)
{
    // "Mühle" in Windows-1252, which a cache of an older build holds only as "M\uFFFDhle".
    addMod("ann_mill_1", {{"mod.lua", "function data() return {info = {name = 'Mill'}, settings = {word = "
                                      "{type = 'string', name = 'Wort', default = 'M\xFChle'}}} end"}});
    setAge(game + "mods/ann_mill_1/mod.lua", 1h);
    EXPECT_EQ(restart(), 1);
    EXPECT_EQ(restart(), 0);

    QByteArray older = readFile(cache);
    const QByteArray literal = R"("defaultLiteral": "\"M\\252hle\"",)";
    // Without this the replacement below could find nothing, and the test would go on with an
    // unchanged cache.
    ASSERT_TRUE(older.contains(literal));
    mods::freeAll();
    writeFile(cache, older.replace(literal, ""));
    const qsizetype before = timesLogged("lua::parseModLua() - read");
    // Not restart(), whose save would first write over the edited cache.
    loadLibrary();
    EXPECT_EQ(timesLogged("lua::parseModLua() - read") - before, 1);
    // ü is the byte 0xFC, which Lua writes as \252 in decimal.
    EXPECT_EQ(recordOf("ann_mill_1").settings.at(0).defaultLiteral, R"("M\252hle")");
    EXPECT_EQ(restart(), 0);

    // A replacement character that the mod itself wrote, in UTF-8, is no sign of lost bytes.
    addMod("ann_sign_1", {{"mod.lua", "function data() return {info = {name = 'Sign'}, settings = {mark = "
                                      "{type = 'string', name = 'Mark', default = '?\xEF\xBF\xBD'}}} end"}});
    setAge(game + "mods/ann_sign_1/mod.lua", 1h);
    EXPECT_EQ(restart(), 1);
    EXPECT_EQ(restart(), 0);
}

TEST_F(Load, ReadsAModFromItsFolderWhenTheCacheIsDamaged)
{
    addMod("ann_bridge_1", modFiles("From the folder"));
    // A record that is taken for a DLC would lead the load to this copy.
    writeTree(game + "dlcs/ann_bridge_1", modFiles("From the wrong folder"));
    // Makes a record that counts as current, so that "Cached" would show if it were accepted. It
    // leaves "aux" open; each document adds the type and closes it.
    const QByteArray fresh =
        R"("name": "Cached", "aux": {"sv": 2410, "luaLanguage": "en", "luaDate": 99999999999, )";
    // In turn: cut off, an array at the root, a record that is no object, no vlm_id, a vlm_id
    // other than the key, the type of the wrong folder, and an outdated sv. The last gives sv
    // twice, and the later value has to count.
    const QByteArray documents[] = {
        "{\"cut off",
        "[1]",
        R"({"ann_bridge_1": 5, "": {}})",
        R"({"ann_bridge_1": {)" + fresh + R"("type": "mod"}}})",
        R"({"ann_bridge_1": {"vlm_id": "../res", )" + fresh + R"("type": "mod"}}})",
        R"({"ann_bridge_1": {"vlm_id": "ann_bridge_1", )" + fresh +
            R"("type": "dlc"}}, "..": {"vlm_id": ".."}})",
        R"({"ann_bridge_1": {"vlm_id": "ann_bridge_1", )" + fresh + R"("type": "mod", "sv": 2409}}})",
    };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.toStdString());
        writeFile(cache, document);
        mods::freeAll();
        loadLibrary();
        EXPECT_THAT(installedKeys(), ElementsAre("ann_bridge_1"));
        EXPECT_EQ(recordOf("ann_bridge_1").name, "From the folder");
        EXPECT_EQ(recordOf("ann_bridge_1").aux.type, "mod");
    }
}

TEST_F(Load, ACacheOfManyStrangeNamesTakesNoMoreMemoryThanItsBound)
{
    QORDA_REQUIRE_PROCESS_COPIES();
    constexpr qint64 bound = qint64{1280} << 20;
    // Each name is written with escapes, and each stands for a whole record.
    QByteArray document = "{";
    for (int number = 0; number < 500'000; ++number) {
        document += '"';
        for (const char digit : QByteArray::number(number, 16).rightJustified(8, '0'))
            document += R"(\u00)" + QByteArray::number(digit, 16);
        document += "\": {}, ";
    }
    // Without a comma at its end, so the document is valid and has to be read to its last record.
    writeFile(cache, document + R"("ann_bridge_1": {}})");

    mods::Model model;
    // Runs in a child process, whose peak is its own; the model here stays empty.
    const auto growth = peakGrowthInChild([&] { mods::mergeCache(mods::GameFolder::inUse(), model); });
    ASSERT_TRUE(growth);
    if (measuresTheProgramsOwnMemory) {
        EXPECT_LT(*growth, bound);
    }
}

TEST_F(Load, ACacheThatIsNotReadIsKeptBesideTheNewOne)
{
    addMod("ann_bridge_1", modFiles("Bridge"));
    const QString keptAside = game + "QORDA/mods.unread.json";
    const QString keptAgain = game + "QORDA/mods.unread.2.json";
    // Ends in a comma with the outer object still open, so it is no JSON, yet it holds an install
    // source that no folder could give back.
    writeFile(cache, R"({"ann_bridge_1": {"name": "Cached", "aux": {"installSource": "doduze/1/2"}},)");
    loadLibrary();
    EXPECT_TRUE(logged("mods::doLoad() - ERROR: mods.json is no JSON ("));
    EXPECT_TRUE(
        logged("mods::doLoad() - mods.json is kept as {" + QDir::toNativeSeparators(keptAside) + "}"));
    EXPECT_TRUE(readFile(keptAside).contains("doduze/1/2"));

    ASSERT_TRUE(mods::saveList());
    EXPECT_TRUE(readFile(cache).contains("ann_bridge_1"));
    EXPECT_TRUE(readFile(keptAside).contains("doduze/1/2"));

    // Too large to be read even by its size, which is all that is looked at.
    const qint64 tooLarge = qint64{200} << 20;
    {
        // Resizing gives the file its size without 200 MiB being written. The block closes it
        // before the load moves it.
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(tooLarge));
    }
    mods::freeAll();
    loadLibrary();
    EXPECT_TRUE(logged("mods::doLoad() - ERROR: mods.json is too large"));
    EXPECT_TRUE(
        logged("mods::doLoad() - mods.json is kept as {" + QDir::toNativeSeparators(keptAgain) + "}"));
    // The name of the first copy is taken, so this one gets a number and the first stays as it
    // was.
    EXPECT_EQ(QFileInfo(keptAgain).size(), tooLarge);
    EXPECT_TRUE(readFile(keptAside).contains("doduze/1/2"));
    ASSERT_TRUE(mods::saveList());
    EXPECT_TRUE(readFile(cache).contains("ann_bridge_1"));
}

TEST_F(Load, TheCacheOfALargeLibraryIsReadBackWhole)
{
    const mods::Model model = largeLibrary();
    const mods::Job job = mods::Job::begin(mods::GameFolder::inUse()).value();
    // Sets the library as loaded by hand, as saveList() refuses to save otherwise.
    job.commit([&](mods::Model& mods) {
        mods = model;
        mods::libraryLoaded.set();
    });
    ASSERT_TRUE(mods::saveList());

    mods::Model read;
    // Reads the cache alone: a whole load would drop these records, which have no folders.
    mods::mergeCache(mods::GameFolder::inUse(), read);
    EXPECT_EQ(read.size(), 20'000);
    EXPECT_TRUE(read == model);
    EXPECT_FALSE(logged("mods.json is kept"));
}

TEST_F(Load, OnlyALoadedLibraryIsSavedAndNeverIntoTheOldFile)
{
    addMod("ann_bridge_1", modFiles("Bridge"));
    writeFile(root + "old cache", "{}");
    // The cache is a link here. The save has to put a new file in its place, since writing through
    // the link would change the old cache.
    makeLink(cache, root + "old cache");
    EXPECT_FALSE(mods::saveList());

    loadLibrary();
    EXPECT_TRUE(mods::saveList());
    EXPECT_EQ(readFile(root + "old cache"), "{}");

    mods::freeAll();
    EXPECT_FALSE(mods::saveList());
    EXPECT_TRUE(readFile(cache).contains("ann_bridge_1"));

    loadLibrary();
    files::remove(game + "QORDA");
    // A file where the folder should be makes the save fail, which it must report.
    writeFile(game + "QORDA", "in the way");
    EXPECT_FALSE(mods::saveList());
}

} // namespace
} // namespace qorda::test
