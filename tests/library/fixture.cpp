#include "library/fixture.h"

#include "foundation/files.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_queue.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>

namespace qorda::test {

LibraryTest::~LibraryTest()
{
    releaseSevenZip();
}

QString LibraryTest::install(const QString& archive)
{
    return outcomeOf(mods::install, archive);
}

QString LibraryTest::restore(const QString& archive)
{
    return outcomeOf(mods::restore, archive);
}

QString LibraryTest::uninstall(const QString& key)
{
    return outcomeOf(mods::uninstall, key);
}

QString LibraryTest::backUp(const QString& key)
{
    return outcomeOf(mods::backupMod, key);
}

QString LibraryTest::modArchive(const QString& id, const Tree& files) const
{
    return makeArchive("download.zip", inFolder(id, files));
}

mods::mod LibraryTest::recordOf(const QString& key)
{
    const auto record = mods::findMod(key);
    EXPECT_TRUE(record) << "no record of " << key.toStdString();
    return record.value_or(mods::mod());
}

QStringList LibraryTest::installedKeys()
{
    QStringList keys;
    for (const mods::mod& record : mods::allMods())
        keys.append(record.vlm_id);
    return keys;
}

QStringList LibraryTest::entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList LibraryTest::listedBackups(const QString& filter)
{
    QStringList names;
    for (const mods::backupListEntry& entry : mods::getBackupList(filter))
        names.append(entry.filename);
    return names;
}

void LibraryTest::wrapSevenZip(const QString& then) const
{
    // No 7-Zip is in the sandbox's root, so this is the system's, which the stand-in runs.
    const QString real = files::fromPath(platform::findSevenZip(files::toPath(root)));
    ASSERT_FALSE(real.isEmpty()) << "no 7-Zip to stand in for";
#ifdef _WIN32
    const QString standIn = dataFolder + "7z/7z.exe";
#else
    const QString standIn = dataFolder + "7z/7z";
#endif
    writeFile(dataFolder + "7z/stand-in", (real + '\n' + then + '\n').toUtf8());
    if (!files::exists(standIn)) {
        ASSERT_TRUE(QFile::copy(SEVEN_ZIP_STAND_IN, standIn));
    }
}

void LibraryTest::holdSevenZip() const
{
    wrapSevenZip("holds\n" + root + "held\n" + root + "released");
}

bool LibraryTest::waitUntilSevenZipIsHeld() const
{
    return waitUntil([&] { return files::exists(root + "held"); });
}

void LibraryTest::releaseSevenZip() const
{
    writeFile(root + "released", {});
}

QString LibraryTest::outcomeOf(void (*job)(const QString&), const QString& argument)
{
    finishJobs();
    progress.clear();
    job(argument);
    finishJobs();
    return lastProgressText(windowMain::ProgressRow::mod);
}

Tree with(Tree files, const Tree& further)
{
    files.insert(further);
    return files;
}

} // namespace qorda::test
