/*
 * Builds the surroundings of the online tests: index documents, archives, a home server on this
 * machine, and calls that start a load or download and wait for its end. Names, times and archive
 * contents follow from a mod's id, so a test can tell by the id what to expect. `load`, `offer`
 * and `download` clear the recorded progress before they start, and the status they look at is
 * therefore that of their own run.
 */
#include "online/fixture.h"

#include "foundation/json.h"
#include "foundation/module_debugger.h"
#include "online/module_repository_loader.h"
#include "online/module_windowMain_links.h"

namespace qorda::test {

using windowMain::ProgressRow;

QString downloadFailed(qint64 id)
{
    return QString("Failed to download 'Mod %1'").arg(id);
}

QString logOf(const std::function<void()>& work)
{
    // The log is cut by its length, so it must not be cleared while `work` runs. Lines that other
    // threads write in that time are included.
    const qsizetype start = debugger::getLog().size();
    work();
    return debugger::getLog().sliced(start);
}

OnlineTest::OnlineTest()
{
    // The program has to know this address before a test starts a loader.
    deploy("homeServer", server.url());
    repository::prepareFolders();
    loadLibrary();
}

QString OnlineTest::folderOf(qint64 id)
{
    return QString("author_mod%1_1").arg(id);
}

QJsonObject OnlineTest::fileRecord(qint64 fileId, const QString& address, const QString& name)
{
    return {{"fileid", fileId}, {"url", address}, {"filename", name}};
}

QJsonObject OnlineTest::modRecord(qint64 id, const QJsonArray& files)
{
    const QString name = "Mod " + QString::number(id);
    return {
        {"source", "doduze"},       {"id", id},       {"name", name}, {"type", "mod"},
        {"timechanged", id * 1000}, {"files", files},
    };
}

QJsonObject OnlineTest::link(const QString& address, qint64 age, const QString& enc)
{
    return {{"url", address}, {"age", age}, {"enc", enc}};
}

QByteArray OnlineTest::mainIndex(const QJsonArray& links, qint64 newestBuild)
{
    return json::print({
        {"repository", QJsonObject{{"name", "Home"}}},
        {"QORDA", QJsonObject{{"build", newestBuild}, {"version", "2.0"}, {"url", "https://new.example/"}}},
        {"mods", links},
    });
}

QByteArray OnlineTest::modIndex(const QJsonArray& mods, const QString& source)
{
    return json::print({{"repo_info", QJsonObject{{"source", source}}}, {"mods", mods}});
}

QByteArray OnlineTest::archiveOf(qint64 id) const
{
    // The bytes are read back at once, so the next archive can be made under the same file name.
    return readFile(makeArchive("mod.zip", inFolder(folderOf(id), modFiles("Mod " + QString::number(id)))));
}

QString OnlineTest::serveArchive(qint64 id)
{
    const QString path = QString("/%1.zip").arg(id);
    server.serve(path, archiveOf(id));
    return server.url(path);
}

void OnlineTest::offer(const QJsonArray& mods)
{
    server.serve("/repository/", mainIndex({link(server.url("/mods"))}));
    server.serve("/mods", modIndex(mods));
    progress.clear();
    // Clearing the cache also starts a loader, so no `init` follows. It keeps the index of an
    // earlier offer, which has the same address, from being used again.
    repository::clearCache();
    waitForLoader();
    // A failed assertion leaves this method but not the test that called it.
    ASSERT_THAT(progressTexts(ProgressRow::repository), testing::Contains(loaded));
}

QString OnlineTest::waitForLoader()
{
    // Whoever starts the loader must see to it that the flag is cleared first, or the end of an
    // earlier load would satisfy this wait.
    EXPECT_TRUE(waitUntil([] { return repository::reposLoaded.isSet(); }));
    return lastProgressText(ProgressRow::repository);
}

QString OnlineTest::load()
{
    progress.clear();
    repository::init();
    return waitForLoader();
}

QString OnlineTest::download(const QString& link)
{
    progress.clear();
    windowMain::handleDownloadLink(link);
    // The failure text contains the mod's name, so the id is taken from the link: "doduze/1/5" may
    // end with "Failed to download 'Mod 1'". A link that leads to no download shows none of these
    // texts and would make the wait run out.
    const QStringList endings{downloadFinished, tooManyDownloads,
                              downloadFailed(repository::downloadRequest::fromLink(link).id)};
    QString status;
    EXPECT_TRUE(waitUntil([&] {
        status = lastProgressText(ProgressRow::repository);
        return endings.contains(status);
    }));
    return status;
}

void OnlineTest::install(const QString& link)
{
    const QString installed = "mods::doInstall() - finished";
    // Counted before the download starts, because the install job may be done before `download`
    // returns.
    const qsizetype before = timesLogged(installed);
    ASSERT_EQ(download(link), downloadFinished);
    ASSERT_TRUE(waitForLog(installed, before + 1));
}

QList<int> OnlineTest::barValues() const
{
    return progressValues(ProgressRow::repository);
}

} // namespace qorda::test
