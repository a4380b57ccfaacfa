/*
 * Runs each link on a thread of its own, which waits for `reposLoaded` before it looks the mod up.
 * A named file or a single choice goes straight to `repository::download`; otherwise the thread
 * takes `selectMutex` and posts the mod for the player to choose.
 */
#include "online/module_windowMain_links.h"

#include "foundation/module_debugger.h"
#include "online/module_repository_download.h"
#include "online/module_repository_loader.h"

namespace qorda::windowMain {
namespace {

void repoFindModAndDownload(const repository::downloadRequest& request)
{
    const auto& [source, id, fileId] = request;
    repository::reposLoaded.waitUntilSet();
    if (source.isEmpty() || id == 0) {
        debugger::add("windowMain::repoFindModAndDownload(", source, ", ", id, ", ", fileId, ") - ERROR");
        return;
    }

    // With a file named, or with nothing to choose from, the download itself reports what is wrong.
    const int choices = fileId == 0 ? repository::canDownloadModByID(source, id) : 0;
    if (choices == 0) {
        repository::download(source, id, fileId);
        return;
    }

    const repository::ModRef record = repository::getMod(source, id);
    const auto first = repository::firstDownloadableFile(record);
    if (!first)
        return;
    if (choices == 1) {
        repository::download(source, id, first->fileid);
    } else {
        // Taken before the post, so a second link's thread waits here until the handler of the
        // first gives the token back.
        selectMutex.take();
        customEventSelectFiles.post(record);
    }
}

} // namespace

void Token::take()
{
    std::unique_lock lock(m_mutex);
    // Checked again after waking, since `takeIfFree` may have got the token first.
    m_freed.wait(lock, [this] { return !m_taken; });
    m_taken = true;
}

bool Token::takeIfFree()
{
    const std::scoped_lock lock(m_mutex);
    // A taken token stays taken; the old value tells who got it.
    return !std::exchange(m_taken, true);
}

void Token::giveBack()
{
    const std::scoped_lock lock(m_mutex);
    m_taken = false;
    m_freed.notify_one();
}

void handleDownloadLink(const QString& link)
{
    threads::start(
        [request = repository::downloadRequest::fromLink(link)] { repoFindModAndDownload(request); });
}

} // namespace qorda::windowMain
