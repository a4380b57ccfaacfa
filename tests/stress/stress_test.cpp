#include "foundation/files.h"
#include "foundation/module_images.h"
#include "foundation/module_settings.h"
#include "foundation/threads.h"
#include "library/module_mods_backups.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_install.h"
#include "library/module_mods_queue.h"
#include "online/module_modInformation_avatars.h"
#include "online/module_repository_download.h"
#include "online/module_repository_loader.h"
#include "online/module_windowMain_links.h"
#include "sample/tool/installation.h"
#include "support/game.h"
#include "ui/module_mods_display.h"
#include "ui/module_repository_display.h"
#include "ui/module_windowMain.h"

#include <QTableView>

namespace qorda::test {
namespace {

constexpr int rounds = 8;

const QString updatedMod = "ferrin_coastal_express_1";
const QString downloadedMod = "okoro_valley_bus_1";
const QString passingMod = "oakhollow_old_ember_1";

/// Runs work beside the test until it is destroyed, on one of the program's threads. A thread of the test's
/// own would end with its work, and on Windows the end of a thread frees its storage before the destructors
/// of what lies in it run, which the program's threads avoid by waiting for more work.
class Beside {
public:
    explicit Beside(const std::function<void()>& work)
    {
        if (!threads::start([this, work] {
                work();
                m_done.set();
            })) {
            work();
            m_done.set();
        }
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;
    ~Beside() { m_done.waitUntilSet(); }

private:
    threads::Flag m_done;
};

/// The sample behind the real main window. It is most useful under ThreadSanitizer.
class Stress : public Sandbox {
protected:
    Stress()
    {
        main::prepareGlobals();
        main::gameDirectory.set(sample.gameFolder());
        mods::updateLinkHandler = windowMain::handleDownloadLink;
        repository::prepareFolders();
        images::loadImages();
        windowMain::create();
        windowMain::window->show();
    }

    /// What a second start and the worker's neighbours do.
    void askForJobs() const
    {
        mods::install(sample.archive("old_ember"));
        mods::backupMod(updatedMod);
        mods::update(updatedMod);
        mods::uninstall(passingMod);
        windowMain::handleDownloadLink("doduze/1104");
    }

    /// What the player does.
    static void useWindow()
    {
        mods::displayMods();
        repository::displayMods();
        mods::getBackupList({});
        mods::saveList();
        settings::setInteger("backup", "after_install", 1);
        repository::download("doduze", 1105, 1);
        modInformation::requestAvatar({.vlnetId = 501}, [](const QImage&) {});
        for (const char* list : {"modList", "repoList"})
            widgets::selectRow(windowMain::control<QTableView>(list), 0);
    }

    /// Once the threads for links and downloads have ended, only the work queue can have anything left to do.
    static bool isQuiet()
    {
        waitForEmptyQueue();
        const bool onlyWorkerRuns = threads::running() == 1;
        waitForEmptyQueue();
        return onlyWorkerRuns;
    }

    QString modFolder(const QString& id) const { return sample.gameFolder() + "mods/" + id; }

    const sample::Installation sample{root};
};

TEST_F(Stress, LeavesEveryModWholeWhenEverythingHappensAtOnce)
{
    const QByteArray settingsBefore = readFile(modFolder(updatedMod) + "/settings.lua");
    mods::load();

    for (int round = 0; round < rounds; ++round) {
        const qsizetype installsBefore = timesLogged("mods::doInstall() - finished");
        const Beside asker([this] { askForJobs(); });
        const Beside mover([&] { mods::moveBackupFolder(root + "backups" + QString::number(round)); });
        useWindow();
        ASSERT_TRUE(waitForLog("mods::doInstall() - finished", installsBefore + 1));
        mods::load();
        round % 2 == 0 ? repository::clearCache() : repository::init();
    }

    // A download that met a reload has found no mod; these two meet none.
    ASSERT_TRUE(waitUntil([] { return repository::reposLoaded.isSet(); }));
    repository::download("doduze", 1101, 2);
    repository::download("doduze", 1104, 1);
    ASSERT_TRUE(waitUntil([] {
        return mods::isInstalled(downloadedMod) && mods::findMod(updatedMod)->version == "1.4" &&
               !mods::isInstalled(passingMod);
    }));
    ASSERT_TRUE(waitUntil(isQuiet));

    EXPECT_EQ(readFile(modFolder(updatedMod) + "/settings.lua"), settingsBefore);
    for (const mods::mod& record : mods::allMods())
        EXPECT_TRUE(files::hasContent(mods::getModFolder(record.vlm_id, record.aux.type) + "mod.lua"));
    EXPECT_FALSE(files::exists(modFolder(passingMod)));
    EXPECT_FALSE(mods::getBackupList(updatedMod).isEmpty());
    for (const char* failure : {"mods::doInstall() - ERROR", "mods::doBackup() - failed", "download failed",
                                "moveBackupFolder() - ERROR"})
        EXPECT_FALSE(logged(failure));
}

} // namespace
} // namespace qorda::test
