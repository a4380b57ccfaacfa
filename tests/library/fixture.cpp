#include "library/fixture.h"

#include "foundation/files.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_queue.h"

#include <QDir>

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

void LibraryTest::wrapSevenZip(const QString& script) const
{
    const QString program = dataFolder + "7z/7z";
    writeFile(program, "#!/bin/sh\n" + QString(script).replace("sevenZip", "7z \"$@\"").toUtf8() + '\n');
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void LibraryTest::holdSevenZip() const
{
    wrapSevenZip(QString("sevenZip; result=$?; touch '%1held'\n"
                         "while [ -e '%1held' ] && [ ! -e '%1released' ]; do sleep 0.01; done; exit $result")
                     .arg(root));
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
