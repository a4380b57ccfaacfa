#include "online/module_repository_download.h"

#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/threads.h"
#include "foundation/window_requests.h"
#include "library/module_mods_queue.h"
#include "repository/module_repository_formats.h"
#include "repository/module_repository_lookups.h"

#include <algorithm>

namespace qorda::repository {
namespace {

constexpr int notFound = 404;
constexpr int tooManyRequests = 429;

/// Holds an archive until it is whole, in the download folder since that may be a link to another volume.
const QString unfinishedName = "qorda-download.part";

/// Held from a download's first status text until its archive is in the work queue.
std::mutex downloadMutex;

void log(const auto&... pieces)
{
    debugger::add("repository::downloadModThread() - ", pieces...);
}

/// Whether one of two archives is, or has as its meta file, the other. Some file systems ignore case.
bool clash(const QString& one, const QString& other)
{
    const auto same = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    return same(one, other) || same(metaFileOf(one), other) || same(one, metaFileOf(other));
}

class Download {
public:
    Download(downloadRequest request, ModRef record, file archive)
        : m_request(std::move(request)), m_record(std::move(record)), m_file(std::move(archive))
    {
    }

    void run()
    {
        const std::scoped_lock lock(downloadMutex);
        showStatus("download_start");
        const mods::GameFolder game = mods::GameFolder::inUse();
        const QString archive = game.downloads() + archiveName();
        if (!game.isSet() || !misc::CreateDirectory(game.downloads()))
            return fail();

        log("{", m_file.url.toString(), "}");
        const http::Response headers = http::head({m_file.url.toString()});
        if (reportRefusal(headers))
            return;
        const qint64 length = headers.succeeded() ? headers.length : 0;
        if (length != 0)
            log("Content-Length: ", misc::printSize(length));

        const QString unfinished = game.downloads() + unfinishedName;
        const http::Response response = transfer(unfinished, length);
        if (response.succeeded() && response.received > 0 && putInPlace(unfinished, archive)) {
            log("download complete");
            showStatus("download_finish");
            mods::addToQueue(mods::Action::install, archive, game);
            return;
        }
        files::remove(unfinished);
        if (!reportRefusal(response))
            fail();
    }

private:
    void showStatus(const char* key, int bar = windowMain::hideBar) const
    {
        windowMain::progressRepo(bar, locale::getEx("repository", key, {{"modname", m_record->name}}));
    }

    void fail() const
    {
        log("download failed");
        showStatus("download_fail");
    }

    /// True for the answers that have a text of their own.
    bool reportRefusal(const http::Response& response) const
    {
        if (response.status == notFound) {
            log("server response: 404 File Not Found");
            showStatus("download_fail");
        } else if (response.status == tooManyRequests) {
            log("server response: 429 Too Many Requests");
            showStatus("download_429");
        }
        return response.status == notFound || response.status == tooManyRequests;
    }

    /// The plain name that the archive is stored under. A record that names none keeps the default.
    QString archiveName() const
    {
        QString defaultName = defaultArchiveName(m_request.id);
        if (m_file.filename.isEmpty()) {
            const std::scoped_lock lock(repoMutex);
            for (file& candidate : m_record->files) {
                if (candidate.fileid == m_file.fileid && candidate.filename.isEmpty())
                    candidate.filename = defaultName;
            }
        }
        const QString name = files::name(m_file.filename).section(u':', -1);
        return files::isPlainName(name) && !clash(name, unfinishedName) ? files::storableName(name)
                                                                        : defaultName;
    }

    http::Response transfer(const QString& target, qint64 expectedLength) const
    {
        showStatus("downloading", windowMain::keepBar);
        const auto showProgress = [expectedLength, shown = -1](qint64 received, qint64 announced) mutable {
            const qint64 length = announced != 0 ? announced : expectedLength;
            if (length == 0)
                return;
            const int percent = static_cast<int>(std::min(received, length) * 100 / length);
            if (std::exchange(shown, percent) != percent)
                windowMain::progressRepo(percent);
        };

        http::Response response =
            http::getToFile({.url = m_file.url.toString(), .progress = showProgress}, target);
        if (!response.succeeded()) {
            log("Error: download failed {", m_file.url.toString(), "}");
            debugger::add("          ", response.outcome());
        }
        return response;
    }

    bool putInPlace(const QString& unfinished, const QString& archive) const
    {
        // Many authors call their archive the same, and the one that has the name may not be installed yet.
        mods::waitForJobs([&](const mods::queueEntry& job) {
            return job.action == mods::Action::install && clash(job.argument, archive);
        });
        // Not flushed: that takes nearly as long as a quick transfer, and the archive can be fetched again.
        if (files::size(archive))
            files::remove(archive);
        if (!files::rename(unfinished, archive))
            return false;
        // Without its own meta file the mod is installed all the same, but not with another mod's.
        if (!writeMetaFile(archive, metaData()))
            files::remove(metaFileOf(archive));
        return true;
    }

    mod metaData() const
    {
        const std::scoped_lock lock(repoMutex);
        mod copy = *m_record;
        copy.installSource = m_request.link();
        return copy;
    }

    downloadRequest m_request;
    ModRef m_record;
    file m_file;
};

void downloadModThread(const downloadRequest& request)
{
    if (request.source.isEmpty() || request.id == 0)
        return;

    const ModRef record = getMod(request.source, request.id);
    const auto archive = getFileByID(record, request.fileID);
    if (!record)
        log("Error: could not find modID /", request.modLink());
    else if (canDownloadMod(record) == 0)
        log("Error: cannot download mod");
    else if (!archive)
        log("Error: could not find fileID /", request.link());
    else if (!canDownloadFile(*archive))
        log("Error: cannot download file");
    else
        Download(request, record, *archive).run();
}

} // namespace

void download(const QString& source, qint64 id, qint64 fileId)
{
    const downloadRequest request{source, id, fileId};
    debugger::add("repository::download() download/", request.link());
    threads::start([request] { downloadModThread(request); });
}

} // namespace qorda::repository
