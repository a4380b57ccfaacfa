#include "library/fixture.h"
#include "library/forged_archives.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace qorda::test {
namespace {

using testing::AnyOf;
using testing::IsEmpty;
using Kind = ForgedEntry::Kind;

class HostileArchive : public LibraryTest {
protected:
    HostileArchive()
    {
        writeFile(canary, "untouched");
        writeFile(backups + "precious.zip", "a backup");
        addMod("good_neighbour_1", modFiles("Neighbour"));
        dropPrivileges();
        loadLibrary();
    }

    /// Installs an archive, and uninstalls what came of it, watching everything around the mod's folder.
    QString tryOut(const QString& archive, const QString& id = "evil_mod_1")
    {
        const Tree before = readTree(root);
        const QFile::Permissions permissions = QFile::permissions(canary);

        QString outcome = install(archive);
        EXPECT_EQ(mods::isInstalled(id), outcome == installed);
        if (outcome == installed) {
            expectPlainAndUsable(game + "mods/" + id);
            EXPECT_EQ(uninstall(id), uninstalled);
        }

        EXPECT_EQ(readTree(root), before);
        EXPECT_EQ(QFile::permissions(canary), permissions);
        EXPECT_THAT(entriesOf(game + "QORDA/install"), IsEmpty());
        return outcome;
    }

    static void expectPlainAndUsable(const QString& path)
    {
        SCOPED_TRACE(path.toStdString());
#ifdef _WIN32
        const QFileInfo facts(path);
        ASSERT_FALSE(facts.isSymLink() || facts.isJunction());
        ASSERT_TRUE(facts.isFile() || facts.isDir());
        EXPECT_TRUE(facts.isWritable());
        if (facts.isDir()) {
#else
        struct stat facts {};
        ASSERT_EQ(::lstat(qPrintable(path), &facts), 0);
        ASSERT_TRUE(S_ISREG(facts.st_mode) || S_ISDIR(facts.st_mode));
        const mode_t needed = S_ISDIR(facts.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
        EXPECT_EQ(facts.st_mode & (needed | S_ISUID | S_ISGID), needed);
        if (S_ISDIR(facts.st_mode)) {
#endif
            for (const QString& name : entriesOf(path))
                expectPlainAndUsable(path + '/' + name);
        }
    }

    const QString canary = game + "outside/canary";
};

TEST_F(HostileArchive, EntriesReachNothingOutsideTheMod)
{
    const QByteArray outside = QString(game + "outside").toUtf8();
    // From the mod's folder in the work folder.
    const QByteArray upAndOutside = "../../../../outside";

    // Versions of 7-Zip differ in whether they refuse a trick or disarm it. Only some cases must install.
    struct Case {
        const char* trick;
        QList<ForgedEntry> entries;
        bool mustInstall = false;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"parent folders",
         {{"../../../outside/canary", "hit"}, {"evil_mod_1/" + upAndOutside + "/new", "hit"}}},
        {"absolute name", {{outside + "/canary", "hit"}}},
        {"backslashes",
         {{R"(..\..\..\outside\canary)", "hit"}, {R"(evil_mod_1/..\..\outside\canary)", "hit"}}},
        {"backslashes to a new file",
         {{R"(a\..\..\..\..\outside\new)", "hit"}, {QByteArray(outside + "/new").replace('/', '\\'), "hit"}}},
        {"backslashes through a link", {{"door", outside, Kind::symbolicLink}, {R"(door\new)", "hit"}}},
        {"link to a folder", {{"evil_mod_1/door", outside, Kind::symbolicLink}}},
        {"link loop", {{"evil_mod_1/a", ".", Kind::symbolicLink}, {"evil_mod_1/b", "b", Kind::symbolicLink}}},
        {"link as settings", {{"evil_mod_1/settings.lua", outside + "/canary", Kind::symbolicLink}}},
        {"link to a mod",
         {{"a_mod_1", QString(game + "mods/good_neighbour_1").toUtf8(), Kind::symbolicLink}}},
        {"write through an absolute link",
         {{"evil_mod_1/door", outside, Kind::symbolicLink}, {"evil_mod_1/door/canary", "hit"}}},
        {"write through a relative link",
         {{"evil_mod_1/door", upAndOutside, Kind::symbolicLink}, {"evil_mod_1/door/canary", "hit"}}},
        {"write through a chain of links",
         {{"a/b/c/up", "../../..", Kind::symbolicLink},
          {"a/b/c/up/door", "../../../outside", Kind::symbolicLink},
          {"door/canary", "hit"}}},
        {"write over a link",
         {{"evil_mod_1/x", outside + "/canary", Kind::symbolicLink}, {"evil_mod_1/x", "hit"}}},
        {"hard link", {{"evil_mod_1/x", outside + "/canary", Kind::hardLink, 0}}},
        {"write over a hard link",
         {{"evil_mod_1/x", "../../../outside/canary", Kind::hardLink}, {"evil_mod_1/x", "hit"}}},
        {"pipe", {{"evil_mod_1/strings.lua", {}, Kind::pipe}}},
        {"modes",
         {{"evil_mod_1/", {}, Kind::folder, 0},
          {"evil_mod_1/res/", {}, Kind::folder, 0},
          {"evil_mod_1/res/locked", "x", Kind::file, 0},
          {"evil_mod_1/res/mighty", "x", Kind::file, 06555}},
         true},
        {"repeated entry", {{"evil_mod_1/x", "first"}, {"evil_mod_1/x", "second"}}, true},
        {"names like arguments",
         {{"evil_mod_1/-x", "x"}, {"evil_mod_1/@x", "x"}, {"evil_mod_1/*", "x"}},
         true},
        {"name that is no text", {{"evil_mod_1/\xff\xfe\n", "x"}}, true},
    };

    for (const Case& hostile : cases) {
        const auto entries =
            hostile.entries + QList<ForgedEntry>{{"evil_mod_1/mod.lua", modFiles("Evil")["mod.lua"]}};
        for (const auto& [name, bytes] :
             Tree{{"evil.tar", forgeTar(entries)}, {"evil.zip", forgeZip(entries)}}.toStdMap()) {
            SCOPED_TRACE(name.toStdString() + ": " + hostile.trick);
            writeFile(root + name, bytes);
            EXPECT_THAT(tryOut(root + name),
                        AnyOf(installed, hostile.mustInstall ? installed : installFailed));
        }
    }
    EXPECT_FALSE(logged("Can't open as archive") || logged("Cannot open the file as"));
}

TEST_F(HostileArchive, ItsLinksAreLeftOutAndTheRestInstallsUnlessSomethingElseFails)
{
    const QList<ForgedEntry> mod = {{"evil_mod_1/mod.lua", modFiles("Evil")["mod.lua"]},
                                    {"evil_mod_1/res/kept.lua", "kept"}};
    // 7-Zip leaves out a link with a "." or ".." in its path, also where it leads into the mod, puts an empty
    // file in its place and ends with code 2; it makes the others, which are dropped afterwards.
    const QList<ForgedEntry> links = {{"evil_mod_1/res/up", "../mod.lua", Kind::symbolicLink},
                                      {"evil_mod_1/here", ".", Kind::symbolicLink},
                                      {"evil_mod_1/down", "res/kept.lua", Kind::symbolicLink}};
    const QString kept = game + "mods/evil_mod_1/res/kept.lua";
    for (const auto& [name, bytes] :
         Tree{{"links.tar", forgeTar(mod + links)}, {"links.zip", forgeZip(mod + links)}}.toStdMap()) {
        SCOPED_TRACE(name.toStdString());
        writeFile(root + name, bytes);
        EXPECT_EQ(install(root + name), installed);
        EXPECT_EQ(readFile(kept), "kept");
        expectPlainAndUsable(game + "mods/evil_mod_1");
        EXPECT_EQ(entriesOf(game + "mods/evil_mod_1"), QStringList({"mod.lua", "res"}));
        EXPECT_EQ(entriesOf(game + "mods/evil_mod_1/res"), QStringList({"kept.lua"}));
        EXPECT_EQ(uninstall("evil_mod_1"), uninstalled);
    }
    EXPECT_TRUE(logged("archive::extract() - exit code 2"));

    // A file whose content does not match its checksum is an error of another kind.
    QByteArray damaged = forgeZip(mod + links);
    damaged.replace("kept", "kelp");
    writeFile(root + "damaged.zip", damaged);
    EXPECT_EQ(tryOut(root + "damaged.zip"), installFailed);
    EXPECT_TRUE(logged("ERROR: CRC Failed"));
}

TEST_F(HostileArchive, OnlyWhatStoodInALinksPlaceIsClearedAway)
{
    // 7-Zip joins a link's name and target with " : ", and either may hold one too. On Windows its lines name
    // a file as it stands on disk, where some characters of a name become "_".
    const ForgedEntry mod = {"evil_mod_1/mod.lua", modFiles("Evil")["mod.lua"]};
    const struct {
        const char* trick;
        QString file;
        ForgedEntry link;
    } cases[] = {
        {"a file named as the start of the link",
         "notes",
         {"evil_mod_1/notes : old", "../../../etc/passwd", Kind::symbolicLink}},
        {"a file named as the link and the start of its target",
         "notes : old",
         {"evil_mod_1/notes", "old : ../x", Kind::symbolicLink}},
        {"a link named as Windows allows no file",
         "notes",
         {"evil_mod_1/nul.txt? ", "../../../etc/passwd", Kind::symbolicLink}},
    };
    for (const auto& [trick, file, link] : cases) {
        const QList<ForgedEntry> entries = {mod, {"evil_mod_1/" + file.toUtf8(), ""}, link};
        for (const auto& [name, bytes] :
             Tree{{"links.tar", forgeTar(entries)}, {"links.zip", forgeZip(entries)}}.toStdMap()) {
            SCOPED_TRACE(name.toStdString() + ": " + trick);
            writeFile(root + name, bytes);
            ASSERT_EQ(install(root + name), installed);
            EXPECT_EQ(entriesOf(game + "mods/evil_mod_1"), QStringList({"mod.lua", storable(file)}));
            EXPECT_EQ(readFile(game + "mods/evil_mod_1/" + storable(file)), "");
        }
    }
}

TEST_F(HostileArchive, ItsNameIsOnlyAName)
{
    // A wildcard or a list file would bring this one in, and its folder would win.
    const QString decoy = makeArchive("decoy.zip", inFolder("a_decoy_1", modFiles("Decoy")));
    writeFile(dataFolder + "x.zip", decoy.toUtf8());

    for (const QString name : {"...zip", "..zip", ".zip", "...tar.gz", R"(..\...zip)", "-x.zip", "@x.zip",
                               "*.zip", "?ecoy.zip", "$(true); `x` 'y'.zip"}) {
        if (storable(name) != name)
            continue; // Windows allows no such name.
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(tryOut(makeArchive(name, inFolder("evil_mod_1", modFiles("Evil")))), installed);
    }
    EXPECT_EQ(tryOut(makeArchive("-x_1.zip", modFiles("Switch")), "-x_1"), installed);
    EXPECT_EQ(tryOut(makeArchive("...zip", modFiles("Nameless"))), "Mod ID not valid");
}

TEST_F(HostileArchive, OneThatCannotBeReadFailsWithoutAQuestion)
{
    writeTree(root + "content/evil_mod_1", modFiles("Evil"));
    run("7z", {"a", "-psecret", root + "encrypted.zip", "."}, root + "content");
    run("7z", {"a", "-psecret", "-mhe", root + "hidden names.7z", "."}, root + "content");
    writeFile(root + "cut off.zip", readFile(modArchive("evil_mod_1", modFiles("Evil"))).chopped(200));
    writeFile(root + "page.zip", "<html>Not found</html>");

    for (const char* name : {"encrypted.zip", "hidden names.7z", "cut off.zip", "page.zip"})
        EXPECT_EQ(tryOut(root + name), installFailed) << name;
}

} // namespace
} // namespace qorda::test
