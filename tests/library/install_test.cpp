#include "foundation/files.h"
#include "foundation/module_settings.h"
#include "library/fixture.h"
#include "library/forged_archives.h"
#include "support/permissions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qorda::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Install : public LibraryTest {
protected:
    const QString id = "ann_bridge_2";
    const Tree oldMod = with(modFiles("Bridge", 1), {{"res/old", "old"}});
    const Tree newMod = modFiles("Bridge", 2);
};

using Uninstall = Install;

TEST_F(Install, TakesEveryKindOfArchiveWithOddNames)
{
    const Tree files =
        storable(with(modFiles("Brücke", 3), {{"res/große \"Brücke\"/it's 橋.txt", "x"}, {".hidden", {}}}));
    for (const char* locale : {"C.UTF-8", "C"}) {
        for (const QString extension : {"zip", "7z", "tar", "tar.gz", "TGZ"}) {
            SCOPED_TRACE(extension.toStdString() + " in the locale " + locale);
            qputenv("LC_ALL", "C.UTF-8");
            const QString archive = makeArchive(storable("Ann's \"schöne\" Brücke." + extension),
                                                inFolder("für dich/" + id, files));
            files::remove(game + "mods");
            qputenv("LC_ALL", locale);

            EXPECT_EQ(install(archive), installed);
            EXPECT_EQ(filesOf(id), files);
            EXPECT_TRUE(files::exists(archive));
            EXPECT_THAT(entriesOf(game + "QORDA/install"), IsEmpty());
        }
    }
    EXPECT_EQ(recordOf(id).name + ' ' + recordOf(id).version, "Brücke 2.3");
}

TEST_F(Install, TakesAZipWhosePathsHaveBackslashes)
{
    writeFile(root + "windows.zip", forgeZip({{R"(ann_bridge_2\mod.lua)", newMod["mod.lua"]},
                                              {R"(ann_bridge_2\res\)", {}, ForgedEntry::Kind::folder},
                                              {R"(ann_bridge_2\res\model.txt)", newMod["res/model.txt"]}}));
    EXPECT_EQ(install(root + "windows.zip"), installed);
    EXPECT_EQ(filesOf(id), newMod);
}

TEST_F(Install, ReportsItsProgressAndHasTheListRebuilt)
{
    int rebuilds = 0;
    windowMain::modListRebuild.bind([&] { ++rebuilds; });
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    const QString archive = modArchive(id, newMod);
    install(archive);

    EXPECT_THAT(progressValues(windowMain::ProgressRow::mod),
                ElementsAre(20, 40, 60, 80, windowMain::hideBar));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_GE(recordOf(id).aux.installDate, start);
    EXPECT_TRUE(logged("archive::extract() -| Everything is Ok"));
    EXPECT_TRUE(logged(" -- \"" + archive + "\"}"));
}

TEST_F(Install, TakesTheIdFromTheFolderElseFromTheArchive)
{
    const std::tuple<QString, Tree, QString> cases[] = {
        {"other_name_1.zip", inFolder("a_folder_1", newMod), "a_folder_1"},
        {"b_archive_1.zip", inFolder("bridge", newMod), "b_archive_1"},
        {"item.zip", inFolder("123456", newMod), "123456_1"},
        {"c_top_1.7z", newMod, "c_top_1"},
        {"d_top_1.tar.gz", newMod, "d_top_1"},
        {"777.zip", newMod, "777_1"},
        {"top_level_1.zip", with(oldMod, inFolder("Extra/e_first_1", newMod)), "e_first_1"},
    };
    for (const auto& [name, content, expectedId] : cases) {
        EXPECT_EQ(install(makeArchive(name, content)), installed) << name.toStdString();
        EXPECT_EQ(filesOf(expectedId), newMod) << name.toStdString();
    }
    EXPECT_EQ(installedKeys().size(), std::ssize(cases));
}

TEST_F(Install, AFailureLeavesTheInstalledModAsItWas)
{
    addMod(id, oldMod);
    loadLibrary();
    const mods::mod record = recordOf(id);
    const QString good = modArchive(id, newMod);
    writeFile(root + "empty.zip", {});

    EXPECT_EQ(install(makeArchive(id + ".zip", {{id + "/MOD.LUA", "x"}})), installFailed);
    EXPECT_TRUE(logged("ERROR: getModRoot(" + QDir::toNativeSeparators(game + "QORDA/install/" + id + "/") +
                       ") failed!"));
    EXPECT_EQ(install(makeArchive("a bridge.zip", inFolder("bridge", newMod))), "Mod ID not valid");
    EXPECT_TRUE(logged("mods::doInstall() - archive name not valid id (a bridge)"));
    EXPECT_EQ(install(root + "empty.zip"), "");
    EXPECT_EQ(restore(root + "missing.zip"), installFailed);

    wrapSevenZip("fails");
    EXPECT_EQ(install(good), installFailed);
    wrapSevenZip("is killed");
    EXPECT_EQ(install(good), installFailed);
    files::remove(dataFolder + "7z");
    qputenv("PATH", root.toUtf8());
    EXPECT_EQ(install(good), installFailed);
    EXPECT_TRUE(logged("archive::extract() - Error: could not start program"));

    EXPECT_EQ(readTree(game + "mods"), inFolder(id, oldMod));
    EXPECT_EQ(recordOf(id), record);
    EXPECT_THAT(entriesOf(game + "QORDA/install"), IsEmpty());
}

TEST_F(Install, KeepsTheSettingsOfTheReplacedModAndBacksItUp)
{
    const Tree settings = {{"settings.lua", QByteArray("\xEF\xBB\xBFmy\0own\r\n\xFF", 12)}};
    addMod(id, with(oldMod, settings));
    loadLibrary();

    EXPECT_EQ(install(modArchive(id, with(newMod, {{"settings.lua/in the way", "x"}}))), installed);
    EXPECT_EQ(filesOf(id), with(newMod, settings));
    EXPECT_EQ(recordOf(id).version, "2.2");

    const Tree laterSettings = {{"settings.lua", "changed since"}};
    addMod(id, laterSettings);
    ASSERT_EQ(listedBackups().size(), 1);
    EXPECT_EQ(restore(backups + listedBackups().first()), installed);
    EXPECT_EQ(filesOf(id), with(oldMod, laterSettings));
    EXPECT_EQ(recordOf(id).version, "2.1");
}

TEST_F(Install, DoesNotReplaceAModWhoseSettingsItCannotRead)
{
    addMod(id, with(oldMod, {{"settings.lua", "mine"}}));
    settings::setInteger("backup", "before_update", 0);
    const QString settingsFile = game + "mods/" + id + "/settings.lua";
#ifdef _WIN32
    // Windows heeds no mode, but no one reads a file that another program holds open for itself alone.
    const std::unique_ptr<void, decltype(&::CloseHandle)> held(
        ::CreateFileW(settingsFile.toStdWString().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                      nullptr),
        ::CloseHandle);
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
#else
    dropPrivileges();
    QFile::setPermissions(settingsFile, {});
#endif

    EXPECT_EQ(install(modArchive(id, newMod)), installFailed);
    EXPECT_TRUE(logged("mods::doInstall() - ERROR: cannot carry over {"));
    EXPECT_TRUE(filesOf(id).contains("res/old"));
}

TEST_F(Install, BacksUpAFolderThatTheListDoesNotShow)
{
    writeTree(game + "dlcs/" + id, modFiles("The DLC"));
    loadLibrary();
    addMod(id, oldMod);

    EXPECT_EQ(install(modArchive(id, newMod)), installed);
    EXPECT_EQ(recordOf(id).aux.type, "mod");
    EXPECT_EQ(readTree(game + "dlcs/" + id), modFiles("The DLC"));
    EXPECT_EQ(restore(backups + listedBackups().value(0)), installed);
    EXPECT_EQ(filesOf(id), oldMod);
}

TEST_F(Install, LeavesAModAloneWhenItsBackupFails)
{
    addMod(id, oldMod);
    loadLibrary();
    settings::setInteger("backup", "before_uninstall", 1);
    const QString archive = modArchive(id, newMod);

    wrapSevenZip("fails unless extracting");
    EXPECT_EQ(install(archive), backupFailed);
    EXPECT_EQ(uninstall(id), backupFailed);
    EXPECT_THAT(entriesOf(backups), IsEmpty());

    writeFile(root + "a file", "x");
    settings::setString("backup", "folder", root + "a file/backups/");
    EXPECT_EQ(install(archive), backupFailed);
    EXPECT_EQ(uninstall(id), backupFailed);
    EXPECT_EQ(filesOf(id), oldMod);
    EXPECT_EQ(recordOf(id).version, "2.1");

    // A mod whose folder is gone needs no backup.
    files::remove(game + "mods/" + id);
    EXPECT_EQ(install(archive), installed);
    files::remove(game + "mods/" + id);
    EXPECT_EQ(uninstall(id), uninstalled);
    EXPECT_THAT(installedKeys(), IsEmpty());
}

TEST_F(Install, RemembersWhereADownloadCameFrom)
{
    const QString archive = modArchive(id, newMod);
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"source": "workshop", "id": 777, "installSource": "workshop/777/3", "timechanged": 5})",
         "0 777 workshop/777/3 5"},
        {R"({"source": "doduze", "id": 12, "installSource": "doduze/12/1"})", "12 0 doduze/12/1 0"},
        {R"([{"source": "doduze", "id": 12}])", "0 0  0"},
    };
    for (const auto& [meta, expected] : cases) {
        writeFile(archive + ".meta", meta);
        install(archive);
        const mods::aux aux = recordOf(id).aux;
        EXPECT_EQ(QString("%1 %2 %3 %4")
                      .arg(aux.vlnetID)
                      .arg(aux.workshopID)
                      .arg(aux.installSource)
                      .arg(aux.repoTimeChanged),
                  expected);
    }
}

TEST_F(Uninstall, DeletesOnlyWhatThePlayerInstalled)
{
    QORDA_REQUIRE_SYMBOLIC_LINKS();
    writeTree(root + "project", oldMod);
    makeLink(game + "mods/ann_linked_1", root + "project");
    addMod(id, oldMod);
    makeLink(game + "mods/" + id + "/res/door", root + "project");
    writeTree(game + "dlcs/ann_pack_1", oldMod);
    addMod("kolvagames_no_costs_1", oldMod);
    writeTree(root + "steamapps/workshop/content/0/42", oldMod);
    writeTree(game + "userdata/staging_area/ann_draft_1", oldMod);
    loadLibrary();

    for (const QString& key : QStringList{id, "ann_linked_1", "ann_pack_1"})
        EXPECT_EQ(uninstall(key), uninstalled) << key.toStdString();
    const Tree remaining = readTree(root);
    for (const char* key : {"kolvagames_no_costs_1", "*42_1", "?ann_draft_1", "", "..", "ann_unknown_1"})
        EXPECT_EQ(uninstall(key), "") << key;

    EXPECT_EQ(readTree(root), remaining);
    EXPECT_EQ(readTree(root + "project"), oldMod);
    EXPECT_THAT(entriesOf(game + "mods") + entriesOf(game + "dlcs"), ElementsAre("kolvagames_no_costs_1"));
    EXPECT_THAT(installedKeys(), ElementsAre("*42_1", "?ann_draft_1", "kolvagames_no_costs_1"));
}

TEST_F(Uninstall, KeepsTheRecordOfAFolderThatCannotBeDeleted)
{
    addMod(id, oldMod);
    dropPrivileges();
    loadLibrary();
    {
        const Unwritable mods(game + "mods", id);
        EXPECT_EQ(uninstall(id), "Failed to uninstall mod");
    }
    EXPECT_THAT(installedKeys(), ElementsAre(id));
    EXPECT_EQ(filesOf(id), oldMod);
}

} // namespace
} // namespace qorda::test
