/*
 * Requests thumbnails and avatars from a test server and follows them to the callback, the cache
 * file or the log. The shared callback appends the size of each picture to a list, and the tests
 * take sizes from its front as they wait for them. Pictures and widths are chosen so that the size
 * tells which request was answered.
 */
#include "foundation/files.h"
#include "online/fixture.h"
#include "online/module_modInformation_avatars.h"
#include "online/module_repository_thumbnails.h"
#include "support/pictures.h"

namespace qorda::test {
namespace {

using repository::getThumbFile;
using testing::ElementsAre;

// Two calls with the same size have to give the same bytes, since a cache file is compared with
// the result of a second call.
QByteArray picture(int width, int height)
{
    return encoded(filled(width, height), "png");
}

class Pictures : public OnlineTest {
protected:
    /// The size of the next picture that is shown.
    QSize nextShown()
    {
        // An ASSERT cannot leave a function that returns a value, so a timeout goes on to the next
        // line, where an empty list must not reach takeFirst().
        EXPECT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        return shown.isEmpty() ? QSize() : shown.takeFirst();
    }

    QList<QSize> shown;
    // The list has no lock, so it relies on this running on the window thread.
    const std::function<void(const QImage&)> show = [this](const QImage& image) {
        EXPECT_TRUE(windowThread::isCurrent());
        shown.append(image.size());
    };
};

class Thumbnails : public Pictures {
protected:
    void request(const QString& path, int width = 300)
    {
        repository::requestThumbnail(server.url(path), width, show);
    }

    QString cacheOf(const QString& path) const { return getThumbFile(server.url(path)); }
};

TEST_F(Thumbnails, ComeFromMemoryThenFromTheCacheThenFromTheServer)
{
    // The height follows from the width: 300 * 360 / 640 = 168.75, rounded to 169. The cache keeps
    // the bytes as served, not the scaled picture.
    server.serve("/a.png", picture(640, 360));
    request("/a.png");
    EXPECT_EQ(nextShown(), QSize(300, 169));
    EXPECT_EQ(readFile(cacheOf("/a.png")), picture(640, 360));

    // With the cache file gone and the server asked only once in all, the second picture can come
    // only from memory. It is scaled to the new width, even beyond its own 640.
    repository::clearThumbCache();
    EXPECT_TRUE(files::isFolder(repository::thumbnailFolder));
    EXPECT_TRUE(readTree(repository::thumbnailFolder).isEmpty());
    request("/a.png", 1280);
    EXPECT_EQ(nextShown(), QSize(1280, 720));
    EXPECT_EQ(server.requests("/a.png").size(), 1U);

    // The server has nothing under this path, so only the cache file can supply the picture.
    writeFile(cacheOf("/cached.png"), picture(30, 10));
    request("/cached.png");
    EXPECT_EQ(nextShown(), QSize(300, 100));

    // A cache file that cannot be decoded does not end the request; the picture is downloaded
    // instead.
    writeFile(cacheOf("/damaged.png"), "no picture");
    server.serve("/damaged.png", picture(30, 20));
    request("/damaged.png");
    EXPECT_EQ(nextShown(), QSize(300, 200));
}

TEST_F(Thumbnails, AreCachedButNotShownOnceAnotherIsWanted)
{
    server.serveHeldBack("/slow.png", picture(30, 10));
    server.serve("/quick.png", picture(30, 20));
    request("/slow.png");
    request("/quick.png");
    EXPECT_EQ(nextShown(), QSize(300, 200));

    server.release();
    // Once the cache file exists the slow download has gone through, so a list that stays empty
    // means its picture was dropped.
    ASSERT_TRUE(waitUntil([&] { return files::exists(cacheOf("/slow.png")); }));
    // Time enough for the late picture to arrive.
    loadLibrary();
    loadLibrary();
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Thumbnails, AreFetchedOnceAndReachTheCacheWholeForTheLatestRequest)
{
    server.serveHeldBack("/slow.png", picture(30, 10));
    repository::requestThumbnail(server.url("/slow.png"), 300, [](const QImage&) { ADD_FAILURE(); });
    // One file is in the folder while the final name does not exist yet: an unfinished download
    // lies under another name, so half a picture is never taken for a cached one.
    ASSERT_TRUE(waitUntil([&] { return readTree(repository::thumbnailFolder).size() == 1; }));
    EXPECT_FALSE(files::exists(cacheOf("/slow.png")));

    // The later request joins the download under way and brings its own width and callback: the
    // server is asked once, and 30x10 becomes 600x200.
    request("/slow.png", 600);
    loadLibrary();
    server.release();
    EXPECT_EQ(nextShown(), QSize(600, 200));
    EXPECT_EQ(server.requests("/slow.png").size(), 1U);
}

TEST_F(Thumbnails, LeaveNothingBehindWhenTheyFailAndAreAskedForAgain)
{
    writeFile(root + "private.png", picture(10, 10));
    server.serve("/page.png", "<h1>Not found</h1>", 404);
    server.serveCutOff("/cut.png", picture(10, 10));
    // Each address comes with the start of its log line. The 404 page counts as downloaded and
    // fails only at decoding, so its line names the cache file and not the address.
    const std::pair<QString, QString> cases[] = {
        {"", "thumbnail filename not defined"},
        {server.url("/missing.png"), "download failed: {" + server.url("/missing.png")},
        {server.url("/cut.png"), "download failed: {" + server.url("/cut.png")},
        {"file://" + root + "private.png", "download failed: {file://"},
        {server.url("/page.png"), "could not load image {" + cacheOf("/page.png")},
    };
    for (const auto& [address, line] : cases) {
        repository::requestThumbnail(address, 300, show);
        EXPECT_TRUE(waitForLog("repository::thumbnailThread() - ERROR: " + line));
    }
    EXPECT_TRUE(readTree(repository::thumbnailFolder).isEmpty());

    server.serve("/missing.png", picture(30, 20));
    // A request that meets the failing thread in its last moment is left to that thread.
    EXPECT_TRUE(waitUntil([&] {
        request("/missing.png");
        return !shown.isEmpty();
    }));
    EXPECT_EQ(nextShown(), QSize(300, 200));
}

TEST_F(Thumbnails, HaveCacheFilesThatCanBeStoredWhateverTheAddress)
{
    // The folder is named by the first two characters of the file name, here 6c.
    EXPECT_EQ(getThumbFile("https://qorda.example/a.png"),
              "repositories/thumbnails/6c/6c507e8b04a428771de2d740d127d0ec.png");
    // Windows allows no "?" in a name.
#ifdef _WIN32
    const char* const withQuery = ".jpg_v=3";
#else
    const char* const withQuery = ".jpg?v=3";
#endif
    // The extension is what follows the 32 characters that stand for the address. A dot counts
    // only in the last part of the path and not at its start; a quote ends the extension, a space
    // or backslash drops it, and a tab becomes an underscore.
    const std::pair<const char*, const char*> extensions[] = {
        {"/img.jpg?v=3", withQuery},
        {"/a.png\"x", ".png"},
        {"/v1.2/preview", ""},
        {"/.hidden", ""},
        {"/a.b c", ""},
        {"/a.b\\..\\c", ""},
        {"/a.p\tng", ".p_ng"},
    };
    for (const auto& [path, extension] : extensions)
        EXPECT_EQ(files::name(cacheOf(path)).sliced(32), extension) << path;

    // Taken over whole, this query would make a name far beyond the 255 characters that common
    // file systems allow.
    server.serve("/a.png", picture(30, 10));
    request("/a.png?token=" + QString(1000, u'x'));
    EXPECT_EQ(nextShown(), QSize(300, 100));
}

class Avatars : public Pictures {
protected:
    void request(qint64 vlnetId, qint64 steamId = 0)
    {
        modInformation::requestAvatar({.vlnetId = vlnetId, .steamId = steamId}, show);
    }

    /// Returns when the request's thread has ended, and has delivered what that posted.
    void requestAndWait(qint64 vlnetId)
    {
        // The callback holds the second reference, so the count is back at 1 once every copy of
        // the callback is gone. Unlike a wait for a picture, this also ends when none comes.
        const auto witness = std::make_shared<int>();
        modInformation::requestAvatar({.vlnetId = vlnetId},
                                      [this, witness](const QImage& image) { show(image); });
        ASSERT_TRUE(waitUntil([&] { return witness.use_count() == 1; }));
    }

    const QString path = "/repository/avatar/";
};

TEST_F(Avatars, AreShrunkToFitButNeverEnlarged)
{
    // Pictures are fitted into 60x60 with their proportions kept: 120x60 is halved, 30x90 becomes
    // 20x60, and 40x40 stays as it is.
    const std::pair<QSize, QSize> sizes[] = {
        {{120, 60}, {60, 30}}, {{30, 90}, {20, 60}}, {{40, 40}, {40, 40}}};
    // Each round needs a new id, since an author who was answered is not asked for again.
    for (qint64 steamId = 76561197960287930; const auto& [served, fitted] : sizes) {
        server.serve(path, picture(served.width(), served.height()));
        request(0, ++steamId);
        EXPECT_EQ(nextShown(), fitted);
    }

    const httplib::Request first = server.requests(path).at(0);
    EXPECT_EQ(first.target, "/repository/avatar/?vlnetId=0&steamId=76561197960287931");
    EXPECT_EQ(first.get_header_value("User-Agent"), "Mozilla/5.0 Gecko/41.0 Firefox/41.0");
}

TEST_F(Avatars, AreAskedForAgainOnlyAfterATransferWithoutData)
{
    // Without either id there is nothing to ask for, so no request goes out.
    server.serveCutOff(path, picture(10, 10));
    requestAndWait(0);
    EXPECT_TRUE(server.requests(path).empty());
    requestAndWait(1);

    server.serve(path, "no picture");
    requestAndWait(2);

    server.serve(path, picture(10, 10), 404);
    // Author 1 got no data before, so the first call reaches the server and the second is answered
    // from memory. Author 2 got data that was no picture and is not asked for again. That makes 1
    // + 1 + 1 = 3 requests and two pictures, the 404 status notwithstanding.
    for (const int author : {1, 1, 2})
        requestAndWait(author);
    EXPECT_THAT(shown, ElementsAre(QSize(10, 10), QSize(10, 10)));
    EXPECT_EQ(server.requests(path).size(), 3U);
}

} // namespace
} // namespace qorda::test
