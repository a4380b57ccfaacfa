/*
 * Builds the game side of a test: a folder that passes for the installation, mods and archives
 * inside or beside it, and a large model made in memory. File trees come from modFiles, may be
 * moved down by inFolder, and end up on disk through addMod or makeArchive. Library work runs on a
 * worker, so a test calls finishJobs before it looks at results.
 */
#include "support/game.h"

#include "foundation/files.h"
#include "foundation/module_main.h"
#include "library/module_mods_queue.h"

#include <QDir>
#include <QTemporaryDir>

namespace qorda::test {

void waitForEmptyQueue()
{
    // The condition accepts every entry, so the wait covers all jobs and not a selection.
    mods::waitForJobs([](const mods::queueEntry&) { return true; });
}

mods::Model largeLibrary()
{
    constexpr int count = 20'000;
    constexpr qsizetype descriptionLength = 4096;
    // The sentence has 28 characters, so 150 copies give 4,200, which are cut to 4,096. The
    // umlauts take two bytes each in UTF-8.
    const QString description = QString("Eine Brücke über den Fluss. ").repeated(150).left(descriptionLength);
    mods::Model model;
    for (int number = 1; number <= count; ++number) {
        // The running number keeps the ids unique while 700 authors repeat: number 701 gives
        // "author1_bridge_701".
        const QString id = QString("author%1_bridge_%2").arg(number % 700).arg(number);
        model.insert(id, {.vlm_id = id,
                          .name = "Bridge " + QString::number(number),
                          .version = "1.0",
                          .description = description,
                          .authors = {{"Author", "CREATOR"}},
                          .tags = {"bridge", "road"},
                          .aux = {.type = "mod",
                                  .luaLanguage = "en",
                                  .installDate = 1'700'000'000 + number,
                                  .installSource = "doduze/" + QString::number(number) + "/1",
                                  .sv = main::buildNumber}});
    }
    return model;
}

GameTest::GameTest()
{
    makeGameFolder(game);
    main::gameDirectory.set(game);
}

GameTest::~GameTest()
{
    // This runs before the destructor of Sandbox, which deletes the folders that a job could still
    // be using.
    waitForEmptyQueue();
}

// `folder` must end with a separator, because the names are appended to it directly.
void GameTest::makeGameFolder(const QString& folder)
{
    writeFile(folder + "Velmora", "the game");
    QDir().mkpath(folder + "res");
    QDir().mkpath(folder + "mods");
}

Tree GameTest::modFiles(const QString& name, int minorVersion, const QString& extraInfoLua)
{
    // The long brackets of Lua let a name hold quotes and backslashes unescaped. An empty
    // `extraInfoLua` leaves a comma at the end of the table, which Lua accepts.
    const QString script =
        "function data()\n  return { info = { name = [==[%1]==], minorVersion = %2, %3 } }\nend\n";
    const QString version = QString::number(minorVersion);
    return {{"mod.lua", script.arg(name, version, extraInfoLua).toUtf8()},
            {"res/model.txt", QString(name + ' ' + version).toUtf8()}};
}

Tree GameTest::inFolder(const QString& folder, const Tree& files)
{
    Tree moved;
    for (const auto& [name, content] : files.asKeyValueRange())
        moved.insert(folder + '/' + name, content);
    return moved;
}

void GameTest::addMod(const QString& id, const Tree& files) const
{
    writeTree(game + "mods/" + id, files);
}

QString GameTest::makeArchive(const QString& fileName, const Tree& files) const
{
    // The working folder vanishes on return, so the finished archive is copied below `root`.
    const QTemporaryDir work;
    writeTree(work.filePath("content"), files);

    const QString extension = files::extension(fileName);
    // Gzip holds a single file, so the tree is first packed as a tar: for "tgz", packed.tar
    // becomes packed.tar.gz and is then stored under the name asked for.
    const bool compressedTar = extension == "gz" || extension == "tgz";
    QString packed = work.filePath("packed." + (compressedTar ? "tar" : extension));
    run("7z", {"a", packed, "."}, work.filePath("content"));
    if (compressedTar) {
        run("7z", {"a", packed + ".gz", packed});
        packed += ".gz";
    }

    QString archive = root + "archives/" + fileName;
    writeFile(archive, readFile(packed));
    return archive;
}

void GameTest::finishJobs()
{
    // The order matters: jobs may post requests until they end, and delivering first would leave
    // the late ones behind.
    waitForEmptyQueue();
    deliverRequests();
}

void GameTest::loadLibrary()
{
    mods::load();
    finishJobs();
}

} // namespace qorda::test
