/*
 * Puts one faulty server after another in the place of a main index, a mod index and a download,
 * and checks what each causes. `badServers` pairs an address with the log line expected in each of
 * these three roles. The first three tests walk through the whole list within one running program,
 * so good data has to survive a row of failures, and each ends with a good load or install. The
 * last two tests serve indexes that arrive whole but hold members of the wrong type or far too
 * many records.
 */
#include "foundation/files.h"
#include "foundation/http.h"
#include "online/fixture.h"
#include "online/module_repository_cache.h"
#include "repository/module_repository_lookups.h"

namespace qorda::test {
namespace {

using namespace std::chrono_literals;
using repository::getMod;

/// The log lines that one kind of answer causes, by what was asked for.
struct LogLines {
    const char* mainIndex;
    const char* modIndex;
    const char* download;
};

constexpr const char* noTransfer = "repository::downloadRepository() - ERROR: failed to download repository";
constexpr const char* mainNotJson = "repository::loadRepository() - ERROR opening main repository: ";
constexpr const char* mainNotObject = "Main Repository should be of type JSON Object";
constexpr const char* modsNotJson = "repository::loadRepositoryMods() - ERROR: could not parse JSON";
constexpr const char* modsNotObject = "ERROR: mods repository should be of type JSON object";
constexpr const char* noDownload = "repository::downloadModThread() - Error: download failed {";
constexpr const char* noArchive = "mods::doInstall() - ERROR - failed to extract files";

constexpr LogLines transferFails{noTransfer, noTransfer, noDownload};
// A page of HTML sent with 404 gets as far as the JSON parser when an index was asked for, while a
// download is judged by its status.
constexpr LogLines notFound{mainNotJson, modsNotJson, "server response: 404 File Not Found"};
constexpr LogLines tooMany{mainNotJson, modsNotJson, "server response: 429 Too Many Requests"};
constexpr LogLines notJson{mainNotJson, modsNotJson, noArchive};

struct BadServer {
    QString address;
    LogLines lines;
    // The default fits the download test, which asks for files of mod 1.
    QString downloadStatus = downloadFailed(1);
    // True for "/number" alone: 42 is valid JSON sent with status 200, so its cache file stays
    // although the index is refused. After the others no cache file may be left.
    bool staysCached = false;
};

class BadServers : public OnlineTest {
protected:
    /// The address of a new route.
    QString answering(const QString& path, const QByteArray& body, int status = 200)
    {
        server.serve(path, body, status);
        return server.url(path);
    }

    QString leadingTo(const QString& path, const QString& location)
    {
        server.redirect(path, location);
        return server.url(path);
    }

    /// `good` is what was asked for. The servers that must not be believed offer just that.
    QList<BadServer> badServers(const QByteArray& good)
    {
        // The file exists and holds the good content, so a client that followed a file address
        // would succeed and the test would notice.
        const QString localFile = "file://" + root + "secret";
        writeFile(root + "secret", good);
        // No test in this class releases the held answer, so the stall limit has to end the
        // request.
        server.serveHeldBack("/stalled", good);
        server.serveCutOff("/cut-off", good);
        // An error status with a JSON object as its body counts as a failed transfer, even if the
        // object is the very index asked for ("/403-good"). Other error bodies reach the parser:
        // "/503-array" is logged as not being an object. Downloads are not parsed, so "/text"
        // finishes with status 200 and it is the install job that finds no archive in it.
        return {
            {"http://127.0.0.1:1/refused", transferFails},
            {server.url("/stalled"), transferFails},
            {server.url("/cut-off"), transferFails},
            {leadingTo("/loop", "/loop"), transferFails},
            {localFile, transferFails},
            {leadingTo("/to-file", localFile), transferFails},
            {answering("/404", "<h1>Not found</h1>", 404), notFound},
            {leadingTo("/to-404", "/404"), notFound},
            {answering("/429", "<h1>Slow down</h1>", 429), tooMany, tooManyDownloads},
            {leadingTo("/to-429", "/429"), tooMany, tooManyDownloads},
            {answering("/500", "<h1>Sorry</h1>", 500), {mainNotJson, modsNotJson, noDownload}},
            {answering("/503-object", R"({"error": "busy"})", 503), transferFails},
            {answering("/503-array", R"(["busy"])", 503), {mainNotObject, modsNotObject, noDownload}},
            {answering("/403-good", good, 403), transferFails},
            {answering("/empty", ""), {mainNotJson, modsNotJson, "downloadModThread() - download failed"}},
            {answering("/text", "Please log in"), notJson, downloadFinished},
            {answering("/deep", QByteArray(R"({"mods":)").repeated(100'000)), notJson, downloadFinished},
            {answering("/deep-arrays", QByteArray(100'000, '[') + QByteArray(100'000, ']')), notJson,
             downloadFinished},
            {answering("/number", "42"), {mainNotObject, modsNotObject, noArchive}, downloadFinished, true},
        };
    }

    /// Gives little time to the next request for the server that stalls and to no other, which a busy machine
    /// could fail.
    void beImpatientAfter(const QString& path, const QByteArray& body, const BadServer& next)
    {
        // The handler runs after this method has returned, so it holds copies of the body and of
        // the answer to `stalls`. It shortens the limit while it serves `path`, which has to be
        // the last request before the one for the bad server.
        server.route(path, [body, stalls = stalls(next)](const auto&, auto& response) {
            if (stalls)
                http::setPolicy({.stallLimit = 500ms});
            response.set_content(body.toStdString(), "application/json");
        });
        // Undoes the short limit of an earlier round, which would otherwise apply to the requests
        // up to `path` as well.
        http::setPolicy({});
    }

    static bool stalls(const BadServer& bad) { return bad.address.endsWith("/stalled"); }
    // An index is first written to a name with ".tmp" at its end; one that is left over shows that
    // a failed transfer was not cleared away.
    static bool hasTemporaryFile() { return readTree("repositories").keys().join(' ').contains(".tmp"); }
};

TEST_F(BadServers, FailTheirMainIndexAndNoOther)
{
    const QByteArray good = mainIndex({link(server.url("/mods"))});
    server.serve("/repository/", good);
    for (const BadServer& bad : badServers(good)) {
        SCOPED_TRACE(bad.address.toStdString());
        beImpatientAfter("/mods", modIndex({modRecord(1)}), bad);
        // The link has the age 0, which a cache file written within the same second still meets.
        // Then "/mods" would not be requested and its handler could not shorten the limit.
        files::remove(repository::getRepoFile(server.url("/mods")));
        writeFile("repositories/repositories.list", bad.address.toUtf8());

        // The same line turns up in several rounds, so just the part of the log that belongs to
        // this load is searched.
        EXPECT_TRUE(logOf([&] { EXPECT_EQ(load(), loadFailed); }).contains(bad.lines.mainIndex));
        EXPECT_TRUE(getMod("doduze", 1));
        EXPECT_FALSE(hasTemporaryFile());
    }

    writeFile("repositories/repositories.list", server.url("/repository/").toUtf8());
    EXPECT_EQ(load(), loaded);
}

TEST_F(BadServers, FailTheLoadWithTheirModIndexAndLeaveTheOthersPublished)
{
    const QString goodAddress = server.url("/mods");
    // Nothing is served under "/mods" in this test. The good index comes from this cache file,
    // which its link accepts for 3600 seconds, so the bad server gets the first request after the
    // main index.
    writeFile(repository::getRepoFile(goodAddress), modIndex({modRecord(1)}));
    // The bad servers offer mod 2 of the source "bad", so a wrongly accepted index would raise the
    // number of loaded indexes to 2.
    for (const BadServer& bad : badServers(modIndex({modRecord(2)}, "bad"))) {
        SCOPED_TRACE(bad.address.toStdString());
        beImpatientAfter("/repository/", mainIndex({link(bad.address, 3600), link(goodAddress, 3600)}), bad);

        EXPECT_TRUE(logOf([&] { EXPECT_EQ(load(), loadFailed); }).contains(bad.lines.modIndex));
        EXPECT_TRUE(getMod("doduze", 1));
        EXPECT_EQ(repository::loadedIndexes().size(), 1U);
        EXPECT_EQ(files::exists(repository::getRepoFile(bad.address)), bad.staysCached);
        EXPECT_FALSE(hasTemporaryFile());
    }

    // The address that failed before now answers well. Its link allows a cache of up to 3600
    // seconds, so a file kept from the failed round would be used instead and mod 2 would be
    // missing.
    const QString recovered = answering("/503-object", modIndex({modRecord(2)}));
    server.serve("/repository/", mainIndex({link(recovered, 3600)}));
    EXPECT_EQ(load(), loaded);
    EXPECT_TRUE(getMod("doduze", 2));
}

TEST_F(BadServers, FailTheirDownloadAndLeaveTheEarlierArchiveAndTheModAlone)
{
    const QList<BadServer> all = badServers(archiveOf(1));
    // The good archive has the file id 100. The bad ones get the length of the array before they
    // are appended, so the first gets 1, and `++fileId` below meets them in the same order.
    QJsonArray archives{fileRecord(100, serveArchive(1), "mod.zip")};
    for (const BadServer& bad : all)
        archives.append(fileRecord(archives.size(), bad.address, "mod.zip"));
    offer({modRecord(1, archives)});
    install("doduze/1/100");
    const Tree installed = readTree(game + "mods");

    for (int fileId = 0; const BadServer& bad : all) {
        SCOPED_TRACE(bad.address.toStdString());
        // The index is loaded already, so the download is the next request and the limit can be
        // set directly.
        http::setPolicy(stalls(bad) ? http::Policy{.stallLimit = 500ms} : http::Policy());
        const Tree earlier = readTree(downloads);
        // Several servers share a line, so the count has to rise by one instead of the line merely
        // being there.
        const qsizetype before = timesLogged(bad.lines.download);

        EXPECT_EQ(download("doduze/1/" + QString::number(++fileId)), bad.downloadStatus);
        EXPECT_EQ(barValues().last(), windowMain::hideBar);
        EXPECT_TRUE(waitForLog(bad.lines.download, before + 1));
        finishJobs();
        // A finished download changes the folder even if it is no archive. The bodies that finish
        // all differ, so none of them can leave the tree as it was by chance.
        EXPECT_EQ(readTree(downloads) == earlier, bad.downloadStatus != downloadFinished);
        EXPECT_EQ(readTree(game + "mods"), installed);
    }
    // By now a body that is no archive has been stored under the same name, and the good file must
    // still install over it.
    install("doduze/1/100");
}

TEST_F(BadServers, CannotDoHarmWithMembersOfTheWrongType)
{
    // A name that is a number is treated like a missing one.
    server.serve("/repository/", R"({"repository": {"name": 5}, "mods": {"url": "x"}})");
    EXPECT_EQ(load(), loadFailed);
    EXPECT_TRUE(logged("Basic information missing (name) -> Skip repository"));

    server.serve("/repository/", mainIndex({7, QJsonObject{{"url", server.url("/mods")}, {"age", "old"}}}));
    server.serve("/mods", R"({"repo_info": {"source": "doduze"}, "file_base_url": [], "mods": [null, "x",
        {"id": 1, "type": "mod", "name": {}, "tags": [1, []], "files": [3, {"fileid": 1e300, "url": true}]}]})");
    // The load counts as failed, yet mod 1 is published, since its id and type can be read.
    EXPECT_EQ(load(), loadFailed);
    EXPECT_TRUE(getMod("doduze", 1));
    // The one file record that is an object has an id beyond any 64-bit integer and an address
    // that is no string, which leaves nothing to download.
    EXPECT_EQ(repository::canDownloadModByID("doduze", 1), 0);
}

TEST_F(BadServers, CannotExhaustTheMemoryWithASmallIndex)
{
    // The final 0 closes the list without a trailing comma, so it has `count` + 1 entries.
    const auto withMods = [](const QByteArray& base, const QByteArray& mod, qsizetype count) {
        return '{' + base + R"(, "mods": [)" + QByteArray(mod + ',').repeated(count) + "0]}";
    };
    const QByteArray longText = '"' + QByteArray(100'000, 'a') + '"';
    const QString good = answering("/good", modIndex({modRecord(1)}));
    server.serve("/repository/", mainIndex({link(server.url("/bad"), 3600), link(good)}));

    // The first index is about 10 MB of zeros. The other two are a few hundred kB at most, but a
    // base of 100,000 characters put before each of 10,000 addresses would make about 1 GB of
    // text.
    for (const QByteArray& bad : {
             withMods(R"("mod_base_url": "")", "0", 5'000'000),
             withMods(R"("mod_base_url": )" + longText, R"({"url": "a"})", 10'000),
             withMods(R"("file_base_url": )" + longText, R"({"files": [{"url": "a"}]})", 10'000),
         }) {
        server.serve("/bad", bad);
        EXPECT_TRUE(logOf([&] { EXPECT_EQ(load(), loadFailed); }).contains("mods repository is too large"));
        EXPECT_TRUE(getMod("doduze", 1));
    }

    // For a main index 5001 entries, in a body of about 10 kB, are already too many.
    server.serve("/repository/", withMods(R"("repository": {"name": "Home"})", "0", 5000));
    EXPECT_EQ(load(), loadFailed);
    EXPECT_TRUE(logged("main repository is too large"));
}

} // namespace
} // namespace qorda::test
