/*
 * Measures the install of a large mod and the download of a large file, each beside an outside
 * tool that does the same work, 7-Zip or curl. The tool goes first, then the program does its part
 * while the window handles events. Each result is checked before its time is used, and what a
 * round made is removed, so that the next one starts from the same state.
 */
#include "foundation/files.h"
#include "library/module_mods.h"
#include "library/module_mods_queue.h"
#include "online/module_repository_download.h"
#include "platform/system.h"
#include "process.h"
#include "repository/module_repository_lookups.h"
#include "rounds.h"
#include "timing.h"
#include "workbench.h"

#include <QCoreApplication>
#include <QUrl>

namespace qorda::bench {
namespace {

constexpr int filesInMod = 2'000;
constexpr qsizetype bytesInMod = 200'000'000;
// 2 to the power of 30, or 1,073,741,824 bytes. A transfer counts as finished when its file has
// exactly this size.
constexpr qint64 downloadSize = qint64{1} << 30;

// Names the archive and is also the id under which the installed mod is looked up.
const QString largeModId = "ferrin_large_fleet_1";

/// From one small buffer, so that the server adds nothing to the memory of this process.
void sendLargeFile(const httplib::Request& /*request*/, httplib::Response& response)
{
    // Static because the provider is still called after this handler has returned.
    static const std::string piece(std::size_t{256} * 1024, 'q');
    response.set_content_provider(downloadSize, "application/zip",
                                  [](size_t /*offset*/, size_t left, httplib::DataSink& sink) {
                                      // `left` bounds the last piece. The whole file takes 4,096
                                      // pieces of 256 KiB.
                                      return sink.write(piece.data(), std::min(left, piece.size()));
                                  });
}

} // namespace

Figures installLargeMod()
{
    Workbench& bench = Workbench::get();
    bench.use(fullSize);
    // Static, so that the archive is packed once, outside the measured time, and serves all
    // rounds.
    static const QString archive = bench.makeArchive(largeModId + ".zip", largeMod(filesInMod, bytesInMod));

    const QString target = bench.root + "extracted";
    const QString sevenZip = files::fromPath(platform::findSevenZip({}));
    const double extract = millisecondsOf([&] { test::run(sevenZip, {"x", "-o" + target, archive}); });
    require(files::hasContent(target + "/mod.lua"), "7-Zip to extract the archive");
    // Otherwise 7-Zip would find the files of this round in the next one and ask whether to
    // overwrite them.
    files::remove(target);

    // Waiting for the queue belongs to the measured time, which thus covers the install to its end
    // and not just the call that requests it.
    const double install = millisecondsBesideWindow([] {
        mods::install(archive);
        test::waitForEmptyQueue();
    });
    require(mods::isInstalled(largeModId), "the mod to be installed");
    mods::uninstall(largeModId);
    Workbench::settle();
    return {{"7z", extract}, {"install", install}};
}

Figures downloadLargeFile()
{
    Workbench& bench = Workbench::get();
    bench.use(fullSize);
    const repository::ModRef entry = repository::getMod(repository::communitySource, 1);
    const repository::file offered = repository::firstDownloadableFile(entry).value();
    // Puts the large file at the address that the index offers, so that curl and the program fetch
    // the same bytes from the same server.
    bench.server.route(QUrl(offered.url.toString()).path(), sendLargeFile);

    const QString target = bench.root + "fetched.zip";
    const double curl = millisecondsOf([&] {
        // `--noproxy *` keeps curl on the direct way to the server even where the environment
        // names a proxy.
        test::run("curl", {"--silent", "--noproxy", "*", "--output", target, offered.url.toString()});
    });
    require(files::size(target) == downloadSize, "curl to fetch the file");
    files::remove(target);

    const QString archive = mods::GameFolder::inUse().downloads() + offered.filename;
    const qint64 self = QCoreApplication::applicationPid();
    // The peak is reset after curl's part and just before the download, so that earlier peaks do
    // not count. With 120 MB before and a peak of 135 MB, the growth is 15 MB.
    process::resetOwnPeak();
    const double memoryBefore = process::residentMegabytes(self);
    const double download = millisecondsBesideWindow([&] {
        repository::download(entry->source, entry->id, offered.fileid);
        pollUntil([&] { return files::size(archive) == downloadSize; }, "the download to finish");
    });
    const double growth = process::peakMegabytes(self) - memoryBefore;

    // The install that follows finds no archive in the file and leaves the library as it is.
    Workbench::settle();
    // A file left here would already have the full size, and the poll of the next round would end
    // at once.
    files::remove(archive);
    return {{"curl", curl}, {"download", download}, {"memory", growth}};
}

} // namespace qorda::bench
