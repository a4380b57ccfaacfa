/*
 * Follows a download from its request to the installed mod. The tests offer mod records whose
 * files point at local servers, start a download and then read the repository row, the log and the
 * download folder. They cover how the answer to the GET decides the outcome, which name an archive
 * is stored under, and how downloads and install jobs wait for one another. Where a transfer has
 * to be caught half way, the server holds the answer back until the bar shows 50, and the test
 * releases it later.
 */
#include "foundation/files.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "library/module_mods_install.h"
#include "library/module_mods_queue.h"
#include "online/fixture.h"
#include "online/module_repository_download.h"
#include "repository/module_repository_lookups.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qorda::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using windowMain::ProgressRow;

/// Answers with the very bytes that it is given and hangs up, as long as window events are handled.
class RawServer {
public:
    RawServer(const QByteArray& toHead, const QByteArray& toGet)
    {
        // Without a port number Qt picks a free one, which `url` reads back.
        m_server.listen(QHostAddress::LocalHost);
        // Both lambdas copy the answers, because they run after the constructor's references have
        // ended.
        QObject::connect(&m_server, &QTcpServer::newConnection, [=, this] {
            QTcpSocket* client = m_server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [=] {
                // A request can arrive in pieces. Peeking leaves the bytes in the buffer until the
                // blank line that ends the header is there, so that `readAll` then sees the
                // request from its first word.
                if (!client->peek(client->bytesAvailable()).endsWith("\r\n\r\n"))
                    return;
                client->write(client->readAll().startsWith("HEAD") ? toHead : toGet);
                // Qt sends what is still waiting to be written before it closes. The closing
                // matters, since it marks the end of a body that has no length.
                client->disconnectFromHost();
            });
        });
    }

    QString url() const { return "http://127.0.0.1:" + QString::number(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

using Download = OnlineTest;

TEST_F(Download, InstallsTheModWithItsSourceAndShowsTheLengthOfTheFinalAnswer)
{
    const QByteArray archive = archiveOf(7);
    server.serve("/archive", archive);
    server.redirect("/moved", "/archive");
    offer({modRecord(7, {fileRecord(3, server.url("/moved"))})});

    install("doduze/7/3");

    EXPECT_THAT(progressTexts(ProgressRow::repository),
                ElementsAre("Start Download 'Mod 7'...", "Downloading 'Mod 7'", downloadFinished));
    EXPECT_THAT(barValues(), Contains(100));
    EXPECT_TRUE(logged("Content-Length: " + misc::printSize(archive.size())));
    // The record names no file, so the name comes from the mod's id 7 and not from the file id 3.
    EXPECT_THAT(readTree(downloads).keys(), ElementsAre("7.zip", "7.zip.meta"));
    EXPECT_EQ(repository::getFiles(repository::getMod("doduze", 7)).at(0).filename, "7.zip");

    const mods::aux installed = mods::findMod(folderOf(7)).value().aux;
    EXPECT_EQ(installed.installSource, "doduze/7/3");
    // `modRecord` sets the time to the id times 1000.
    EXPECT_EQ(installed.repoTimeChanged, 7000);
    EXPECT_EQ(installed.vlnetID, 7);
}

TEST_F(Download, IsJudgedByTheAnswerToTheGetHoweverThatIsSpelt)
{
    const QByteArray archive = archiveOf(1);
    // Header names ignore case, so this one is in lower case and the chunked answer below has one
    // in capitals.
    const QByteArray withLength =
        "HTTP/1.0 200 OK\r\ncontent-length: " + QByteArray::number(archive.size()) + "\r\n\r\n";
    const QByteArray withoutLength = "HTTP/1.0 200 OK\r\n\r\n";
    // A length in either answer is enough for a percentage, and a HEAD that is refused or gets no
    // answer does no harm. The GET decides: one byte less than announced fails, and so does a
    // chunked body that stops after "PK" without the closing empty chunk. The 429 comes without a
    // reason phrase, so the number alone has to be understood.
    const struct {
        QByteArray toHead;
        QByteArray toGet;
        QString status;
        // Whether the bar reaches 100. It must not for the archive that is one byte short,
        // although its length is known.
        bool showsPercent;
    } cases[] = {
        {withLength, withLength + archive, downloadFinished, true},
        {withLength, withoutLength + archive, downloadFinished, true},
        {"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 9\r\n\r\n", withoutLength + archive,
         downloadFinished, false},
        {"", withLength + archive, downloadFinished, true},
        {withLength, withLength + archive.chopped(1), downloadFailed(1), false},
        {withoutLength, "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: chunked\r\n\r\n2\r\nPK\r\n", downloadFailed(1),
         false},
        {withLength, "HTTP/1.0 404 Not Found\r\n\r\nGone", downloadFailed(1), false},
        {withLength, "HTTP/1.1 429\r\n\r\nLater", tooManyDownloads, false},
    };

    for (const auto& [toHead, toGet, status, showsPercent] : cases) {
        SCOPED_TRACE(QByteArray(toHead + toGet.left(40)).toStdString());
        const RawServer raw(toHead, toGet);
        offer({modRecord(1, {fileRecord(1, raw.url())})});
        EXPECT_EQ(download("doduze/1"), status);
        EXPECT_EQ(barValues().contains(100), showsPercent);
    }
}

TEST_F(Download, StoresAnArchiveInTheDownloadFolderWhateverTheIndexCallsIt)
{
    // Windows allows no "*" in a name.
#ifdef _WIN32
    const QString starred = "-o@list _.zip";
#else
    const QString starred = "-o@list *.zip";
#endif
    // Only the part after the last slash, backslash or drive colon counts, and control characters
    // become "_". Where no usable name remains, the mod's id gives "1.zip". The last name has 300
    // letters of two UTF-8 bytes each; the 110 that are kept make 220 bytes, or 229 with
    // ".zip.meta", below the 255 that common file systems allow.
    const QList<std::pair<QString, QString>> names = {
        {"../../Velmora", "Velmora"},
        {root + "outside.zip", "outside.zip"},
        {R"(..\..\sub\x.zip)", "x.zip"},
        {"C:drive.zip", "drive.zip"},
        {"..", "1.zip"},
        {"folder/", "1.zip"},
        {"qorda-download.part", "1.zip"},
        {"-o@list *.zip", starred},
        {QString("a") + QChar::Null + "b\n.zip", "a_b_.zip"},
        {QString(300, u'ä') + ".zip", QString(110, u'ä') + ".zip"},
    };
    const QString address = serveArchive(1);
    QJsonArray archives;
    for (const auto& [given, stored] : names)
        archives.append(fileRecord(archives.size() + 1, address, given));
    offer({modRecord(1, archives)});

    for (int fileId = 0; const auto& [given, stored] : names) {
        SCOPED_TRACE(given.toStdString());
        install("doduze/1/" + QString::number(++fileId));
        EXPECT_EQ(readTree(downloads).keys(), QStringList({stored, stored + ".meta"}));
        // Three of the names end as "1.zip", so each round needs an empty folder to show its own
        // result.
        files::remove(downloads);
    }
    // From the download folder "../../Velmora" leads to this file of the game, which the first
    // name would have overwritten.
    EXPECT_EQ(readFile(game + "Velmora"), "the game");
}

TEST_F(Download, LeavesAnArchiveAndItsMetaFileAloneUntilTheyAreInstalled)
{
    // The second download wants the first one's archive name, then the name of its meta file, and
    // at last its own meta file would fall on the first archive.
    const QList<std::pair<QString, QString>> clashes = {
        {"mod.zip", "mod.zip"}, {"mod.zip", "mod.zip.meta"}, {"mod.zip.meta", "mod.zip"}};
    const QString addresses[] = {serveArchive(1), serveArchive(2)};
    threads::Flag workerMayGoOn;
    // Holds the worker inside an update job, so that install jobs queue up behind it until the
    // flag is set.
    mods::updateLinkHandler = [&](const QString&) { workerMayGoOn.waitUntilSet(); };

    for (qsizetype installs = 0; const auto& [first, second] : clashes) {
        SCOPED_TRACE(QString(first + " and " + second).toStdString());
        offer({modRecord(1, {fileRecord(1, addresses[0], first)}),
               modRecord(2, {fileRecord(1, addresses[1], second)})});
        // The round before has left the flag set, and then the worker would not stop.
        workerMayGoOn.clear();
        mods::update("anything");
        EXPECT_EQ(download("doduze/1/1"), downloadFinished);

        progress.clear();
        // Started without the `download` helper, which would wait for a final status while the
        // worker that this download may depend on is still held.
        repository::download("doduze", 2, 1);
        EXPECT_TRUE(waitUntil([&] { return barValues().contains(100); }));
        workerMayGoOn.set();

        // The log keeps the lines of earlier rounds, so the count to wait for is 2, then 4, then
        // 6.
        ASSERT_TRUE(waitForLog("mods::doInstall() - finished", installs += 2));
        for (const int id : {1, 2}) {
            // Both archives come from the same source, so the mod's id in the link shows whether
            // one download has taken the other's archive or meta file.
            EXPECT_EQ(mods::findMod(folderOf(id)).value().aux.installSource, QString("doduze/%1/1").arg(id));
            mods::uninstall(folderOf(id));
        }
        finishJobs();
    }
}

TEST_F(Download, WaitsForTheOneThatIsRunning)
{
    server.serveHeldBack("/slow", archiveOf(1));
    offer(
        {modRecord(1, {fileRecord(1, server.url("/slow"))}), modRecord(2, {fileRecord(1, serveArchive(2))})});
    progress.clear();

    // The file id 0 names no file, and the single one of the mod is taken.
    repository::download("doduze", 1, 0);
    // At 50 the first transfer is under way and held, so the second request surely meets a running
    // download.
    ASSERT_TRUE(waitUntil([&] { return barValues().contains(50); }));
    repository::download("doduze", 2, 0);
    // Looking a mod up does not wait, and by then the second download has had its chance.
    repository::download("doduze", 3, 0);
    ASSERT_TRUE(waitForLog("could not find modID /doduze/3"));
    server.release();

    ASSERT_TRUE(waitForLog("mods::doInstall() - finished", 2));
    // No text of mod 2 may come before the end of mod 1.
    EXPECT_THAT(progressTexts(ProgressRow::repository),
                ElementsAre("Start Download 'Mod 1'...", "Downloading 'Mod 1'", downloadFinished,
                            "Start Download 'Mod 2'...", "Downloading 'Mod 2'", downloadFinished));
}

TEST_F(Download, IsNotInstalledIntoAGameFolderChosenMeanwhile)
{
    server.serveHeldBack("/slow", archiveOf(1));
    offer({modRecord(1, {fileRecord(1, server.url("/slow"))})});
    repository::download("doduze", 1, 1);
    ASSERT_TRUE(waitUntil([&] { return barValues().contains(50); }));

    makeGameFolder(root + "other/");
    // The folder changes while the transfer is held, that is after the download has begun and
    // before it can be stored.
    main::gameDirectory.set(root + "other/");
    server.release();

    EXPECT_TRUE(waitForLog("the game folder has changed"));
    // Nothing but the game's own file is there: neither the mod nor a download folder was made.
    EXPECT_THAT(readTree(root + "other/").keys(), ElementsAre("Velmora"));
}

TEST_F(Download, FailsWhenTheArchiveCannotBeStored)
{
    offer({modRecord(1, {fileRecord(1, serveArchive(1), "mine")})});
    // A file stands where the download folder should be.
    writeFile(game + "QORDA/download", "in the way");
    EXPECT_EQ(download("doduze/1"), downloadFailed(1));

    files::remove(game + "QORDA/download");
    // Now a folder has the archive's name. It must neither be replaced nor lose its content.
    writeFile(downloads + "mine/notes.txt", "the player's");
    EXPECT_EQ(download("doduze/1"), downloadFailed(1));
    EXPECT_EQ(readTree(downloads), Tree({{"mine/notes.txt", "the player's"}}));
}

} // namespace
} // namespace qorda::test
