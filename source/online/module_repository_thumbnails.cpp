#include "online/module_repository_thumbnails.h"

#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_misc.h"
#include "foundation/text.h"
#include "foundation/threads.h"
#include "foundation/window_requests.h"

#include <QRegularExpression>
#include <QSet>

#include <mutex>

namespace qorda::repository {
namespace {

constexpr qint64 largestThumbnail = qint64{32} * 1024 * 1024;

struct Request {
    QString address;
    int width = 0;
};

std::mutex thumbMutex;
QList<Request> thumbQueue;
QHash<QString, QImage> thumbImages; ///< By cache file.
QSet<QString> thumbLoading;

/// The request whose picture is wanted. Window thread only.
struct {
    Request request;
    std::function<void(const QImage&)> show;
} thumbLatest;

/// The newest request, unless another thread is getting the same picture and will show it.
std::optional<Request> takeRequest()
{
    const std::scoped_lock lock(thumbMutex);
    Request request = thumbQueue.takeLast();
    if (thumbLoading.contains(request.address))
        return std::nullopt;
    thumbLoading.insert(request.address);
    return request;
}

/// A small file can hold a picture of a hundred megabytes. So one is decoded at a time, and what is kept for
/// the rest of the run is no larger than a preview needs.
QImage loadThumbnail(const QString& file)
{
    constexpr QSize largestKept(640, 640);
    static std::mutex decodingMutex;
    const std::scoped_lock lock(decodingMutex);
    return images::shrunk(images::load(file), largestKept);
}

QImage downloadThumbnail(const QString& address, const QString& file)
{
    misc::CreateDirectory(files::parent(file));
    // The first half of a JPEG file decodes, so one that the end of the program cuts off is never cached.
    const QString temporary = file + ".tmp";
    http::getToFile({.url = address, .sizeLimit = largestThumbnail}, temporary);
    if (!files::hasContent(temporary) || !files::replaceWith(file, temporary)) {
        files::remove(temporary);
        debugger::add("repository::thumbnailThread() - ERROR: download failed: {", address, "} -> {", file,
                      "}");
        return {};
    }

    QImage image = loadThumbnail(file);
    if (image.isNull()) {
        files::remove(file);
        debugger::add("repository::thumbnailThread() - ERROR: could not load image {", file, "}");
    }
    return image;
}

QImage findThumbnail(const QString& address)
{
    const QString file = getThumbFile(address);
    if (file.isEmpty()) {
        debugger::add("repository::thumbnailThread() - ERROR: thumbnail filename not defined");
        return {};
    }
    if (const std::scoped_lock lock(thumbMutex); thumbImages.contains(file))
        return thumbImages.value(file);

    QImage image = loadThumbnail(file);
    if (image.isNull())
        image = downloadThumbnail(address, file);
    if (!image.isNull()) {
        const std::scoped_lock lock(thumbMutex);
        thumbImages.insert(file, image);
    }
    return image;
}

void showIfWanted(const Request& served, const QImage& image)
{
    const auto [wanted, show] = thumbLatest;
    if (served.address != wanted.address || image.isNull())
        return;
    if (served.width == wanted.width)
        show(image);
    else
        requestThumbnail(wanted.address, wanted.width, show);
}

void thumbnailThread()
{
    const auto request = takeRequest();
    if (!request)
        return;

    const QImage image = findThumbnail(request->address);
    const QImage fitted =
        images::scaled(image, static_cast<double>(request->width) / std::max(image.width(), 1));

    const std::scoped_lock lock(thumbMutex);
    thumbLoading.remove(request->address);
    windowThread::post([served = *request, fitted] { showIfWanted(served, fitted); });
}

QString extensionOf(const QString& address)
{
    static const QRegularExpression extension(R"([^/\\]\.([^./\\ "]*)("[^./\\ ]*)?\z)");
    return extension.match(address).captured(1);
}

} // namespace

void requestThumbnail(const QString& address, int width, std::function<void(const QImage&)> show)
{
    thumbLatest = {{address, width}, std::move(show)};
    const std::scoped_lock lock(thumbMutex);
    thumbQueue.append({address, width});
    threads::start(thumbnailThread);
}

QString getThumbFile(const QString& address)
{
    if (address.isEmpty())
        return {};
    const QString digest = text::md5(text::utf16LittleEndian(address));
    const QString extension = extensionOf(address);
    // A query can make the extension longer than any file name.
    constexpr qsizetype longestExtension = 48;
    const QString name = extension.isEmpty() ? digest : digest + '.' + extension.left(longestExtension);
    return thumbnailFolder + digest.first(2) + '/' + files::storableName(name);
}

void clearThumbCache()
{
    files::remove(thumbnailFolder);
    misc::CreateDirectory(thumbnailFolder);
}

} // namespace qorda::repository
