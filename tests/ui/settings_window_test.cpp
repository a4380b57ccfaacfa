/*
 * Drives the settings dialog through its widgets and then checks what reached the stored settings,
 * the disk and the mod list. A test first brings the program up, either with start() or, for a
 * first start, with startWithoutGame(), and then clicks and types through a Window handle. Saving
 * and cancelling are told apart by reading the settings back, while the counters exits and
 * restarts show whether the program would have ended or restarted. Tests that touch the cache
 * first run installFromRepository(), which leaves a file on disk that only a later save can fill
 * again.
 */
#include "foundation/files.h"
#include "foundation/module_aes.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "online/module_windowMain_links.h"
#include "support/registered_game.h"
#include "ui/fixture.h"
#include "ui/module_windowSettings.h"
#include "ui/program_control.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QLineEdit>

namespace qorda::test {
namespace {

class SettingsWindow : public WindowTest {
protected:
    Window open() const
    {
        window.useMenu("Settings");
        return Window::named("settings");
    }

    // The path is cleared before the windows open, so that they come up with no game folder set.
    // The dialog is shown directly here and not through the menu.
    Window startWithoutGame()
    {
        settings::setString("", "path", "");
        openWindows();
        windowSettings::show();
        settle();
        return Window::named("settings");
    }

    /// Gives the model something that only the cache can keep, and takes it from the cache that the install
    /// saved.
    void installFromRepository() const
    {
        // The install must be finished and its cache written before the file is overwritten, or a
        // late write could put the entry back. After that the file holds only "{}", so finding
        // "doduze/1104/1" in it again proves that the cache was saved once more. The ASSERT macros
        // return from the function, which is why it must be void.
        windowMain::handleDownloadLink("doduze/1104/1");
        ASSERT_TRUE(waitForInstalls(1));
        finishJobs();
        ASSERT_TRUE(cacheKnowsTheInstall());
        writeFile(installation.gameFolder() + "QORDA/mods.json", "{}");
    }

    // Reads the file in the installation's folder whatever game folder is set now, so it still
    // answers for the old folder after a switch.
    bool cacheKnowsTheInstall() const
    {
        return readFile(installation.gameFolder() + "QORDA/mods.json").contains("doduze/1104/1");
    }

    const RegisteredGame registered{installation.gameFolder()};
};

TEST_F(SettingsWindow, FindsTheGameOnAFirstStartAndLoadsItsMods)
{
    const Window dialog = startWithoutGame();
    EXPECT_EQ(dialog.text("installationTextStatus"), "Velmora was found and QORDA can write to its folder.");

    dialog.click("save");
    waitForRepositories();

    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(settings::getString("", "path"), QDir::toNativeSeparators(installation.gameFolder()));
    EXPECT_EQ(modList().colour("Coastal Express"), updateColour);
    EXPECT_EQ(window.list("repoList").rows().size(), 12);
}

TEST_F(SettingsWindow, EndsTheProgramWhenAFirstStartIsCancelled)
{
    startWithoutGame().click("cancel");

    EXPECT_EQ(exits, 1);
    EXPECT_EQ(settings::getString("", "path"), "");
}

TEST_F(SettingsWindow, OffersToSaveOnlyAUsableGameFolder)
{
    // Root ignores the mode bits on Linux, so the folder made read-only further down would still
    // count as writable with full privileges.
    dropPrivileges();
    start();
    const Window dialog = open();

    // Cuts the closing slash and the last letter, so the path names no game. Typing "a" below
    // completes the name again, which also shows that a path without its closing slash is
    // accepted.
    dialog.type("installationPath", game.chopped(2));
    EXPECT_EQ(dialog.text("installationTextStatus"), "Velmora was not found in this folder.");
    EXPECT_FALSE(dialog.isEnabled("save"));
    dialog.type("a");
    EXPECT_TRUE(dialog.isEnabled("save"));

    dialog.click("installationAutodetect");
    EXPECT_TRUE(QDir::fromNativeSeparators(dialog.text("installationPath")).startsWith(home));

#ifdef _WIN32
    // Windows keeps an account out of a folder by its access list, which Wine does not enforce, and not by
    // the mode that Linux heeds: there the folder stays writable.
    const bool writable = true;
#else
    // Read and execute without write lets the game be found in the folder while nothing can be
    // written there.
    QFile::setPermissions(game, QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = false;
#endif
    dialog.click("installationBrowse");
    chooseFile(game);
    EXPECT_EQ(dialog.text("installationTextStatus"),
              writable ? "Velmora was found and QORDA can write to its folder."
                       : "Velmora was found, but QORDA cannot write to its folder.");
    EXPECT_EQ(dialog.isEnabled("save"), writable);
}

TEST_F(SettingsWindow, SavesEveryControlUnderItsKeyAndCancelSavesNone)
{
    start();
    const struct {
        const char* tab;
        const char* control;
        const char* group;
        const char* key;
    } flags[] = {
        {"General", "miscVersionCheck", "", "compareVersion"},
        {"General", "miscBackupAfterInstall", "backup", "after_install"},
        {"General", "miscBackupBeforeUpdate", "backup", "before_update"},
        {"General", "miscBackupBeforeUninstall", "backup", "before_uninstall"},
        {"Integration", "integrateRegisterProtocol", "integration", "register_protocol"},
    };
    for (const auto& [tab, control, group, key] : flags) {
        const qint64 before = settings::getInteger(group, key);
        // Cancel has to come first, as it expects the value that save then changes. With a stored
        // 1, cancel leaves 1 and save stores 0; with a stored 0, save stores 1.
        for (const auto& [button, stored] : {std::pair("cancel", before), std::pair("save", 1 - before)}) {
            const Window dialog = open();
            dialog.showTab(tab);
            dialog.click(control);
            dialog.click(button);
            EXPECT_EQ(settings::getInteger(group, key), stored) << control << ", " << button;
        }
    }
    EXPECT_EQ(exits + restarts, 0);
    // The one load belongs to the start, so saving these flags must not load the mods again.
    EXPECT_EQ(timesLogged("mods::doLoad() - finished"), 1);
}

TEST_F(SettingsWindow, StaysOpenWithTheEditsWhenItsFileCannotBeWritten)
{
    start();
    const qint64 before = settings::getInteger("backup", "after_install");
    const QString file = settings::filename();
    const QByteArray stored = readFile(file);
    const Window dialog = open();
    dialog.click("miscBackupAfterInstall");
    // A folder under the file's own name makes writing fail. The old content was read beforehand
    // so that it can be put back for the second save.
    files::remove(file);
    QDir().mkpath(file);

    dialog.click("save");
    EXPECT_THAT(message(),
                ElementsAre("Settings", "Could not write '" + QDir::toNativeSeparators(file) + "'"));
    answer("OK");
    EXPECT_TRUE(dialog.isOpen());
    // The box still shows the flipped value, so the failed save did not reset the edit.
    EXPECT_NE(dialog.get<QCheckBox>("miscBackupAfterInstall").isChecked(), before != 0);

    files::remove(file);
    writeFile(file, stored);
    dialog.click("save");
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(settings::getInteger("backup", "after_install"), 1 - before);
    EXPECT_EQ(exits + restarts, 0);
}

TEST_F(SettingsWindow, ShowsAChosenColourInTheList)
{
    start();
    const Window dialog = open();
    dialog.click("colorModUpdateAvailable");
    chooseColour(QColor(1, 2, 3));
    dialog.click("colorModUpToDate");
    // Leaving the colour dialog without a choice must keep the old colour, which the last check
    // confirms.
    cancelDialog();
    dialog.click("save");
    waitForRepositories();

    // Red is in the lowest byte and blue in the third: 1, 2, 3 becomes 0x030201. Three different
    // parts would reveal a swapped order.
    EXPECT_EQ(settings::getInteger("color", "mod_update_available"), 0x030201);
    EXPECT_EQ(modList().colour("Coastal Express"), QColor(1, 2, 3));
    EXPECT_EQ(modList().colour("Stone Viaduct"), upToDateColour);
}

TEST_F(SettingsWindow, KeepsTheProxyOfASwitchedOffBoxAndHidesItsPassword)
{
    start();
    const QStringList fields = {"proxyServer", "proxyUser", "proxyPassword"};
    const Window dialog = open();
    dialog.showTab("Proxy");
    EXPECT_THAT(dialog.enabledAmong(fields), IsEmpty());

    // The fields are disabled while the box is off, so it is switched on for typing and off again
    // before the save.
    dialog.click("proxyEnabled");
    dialog.type("proxyServer", "127.0.0.1:1");
    dialog.type("proxyUser", "ada");
    dialog.type("proxyPassword", "sécret");
    dialog.click("proxyEnabled");
    dialog.click("save");

    EXPECT_EQ(settings::getString("proxy", "server"), "127.0.0.1:1");
    EXPECT_EQ(settings::getString("proxy", "user"), "ada");
    // Comparing with a fresh encryption works only because equal text encrypts to equal output.
    EXPECT_EQ(settings::getString("proxy", "password"), aes::encryptString("sécret"));
    EXPECT_EQ(open().text("proxyPassword"), "sécret");
    // displayText() is what the field paints, whereas the line above reads the real text.
    EXPECT_FALSE(dialog.get<QLineEdit>("proxyPassword").displayText().contains("cret"));
}

TEST_F(SettingsWindow, SavesTheCacheBeforeItTurnsToAnotherGameFolder)
{
    addMod("ada_bridge_1", modFiles("Bridge"));
    start();
    installFromRepository();

    const Window dialog = open();
    // Only the closing slash is cut; the check of gameDirectory expects it to be back after the
    // save.
    dialog.type("installationPath", game.chopped(1));
    dialog.click("save");
    finishJobs();

    EXPECT_TRUE(cacheKnowsTheInstall());
    EXPECT_EQ(main::gameDirectory.get(), QDir::toNativeSeparators(game));
    EXPECT_THAT(modList().column(), ElementsAre("Bridge"));
}

TEST_F(SettingsWindow, SavesTheCacheBeforeItRestartsInAnotherLanguage)
{
    start();
    installFromRepository();
    // Counts a restart only if the cache is already on disk at that moment, so a count of 1 proves
    // the order as well as the restart.
    programControl.restart = [this] { restarts += cacheKnowsTheInstall() ? 1 : 0; };

    const Window dialog = open();
    EXPECT_THAT(dialog.choices("languageSelection"), ElementsAre("<de> Deutsch", "<en> English"));
    EXPECT_EQ(dialog.text("languageSelection"), "<en> English");
    dialog.choose("languageSelection", "<de>");
    dialog.click("save");
    EXPECT_THAT(message(),
                ElementsAre("Restart QORDA", "QORDA will now restart to display the selected locale"));
    EXPECT_EQ(restarts, 0);
    answer("OK");

    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(settings::getString("", "locale"), "de");
}

TEST_F(SettingsWindow, AsksForABackupFolderFromTheNearestFolderOfItsPathThatExists)
{
    settings::setString("backup", "folder", home + "safe/backups/");
    QDir().mkpath(home + "safe");
    start();
    const Window dialog = open();

    dialog.click("miscBackupFolderChange");
    // Only "safe" exists so far, so the requester falls back from "safe/backups/" to its parent.
    // Once the folder is made, the second request opens in it.
    EXPECT_EQ(requesterFolder(), home + "safe/");
    cancelDialog();
    QDir().mkpath(home + "safe/backups");
    dialog.click("miscBackupFolderChange");
    EXPECT_EQ(requesterFolder(), home + "safe/backups/");
    cancelDialog();
    EXPECT_EQ(settings::getString("backup", "folder"), home + "safe/backups/");
}

TEST_F(SettingsWindow, MovesTheBackupsAndChangesItsButtonOnlyOnTheWindowThread)
{
    writeFile(installation.gameFolder() + "QORDA/backups/ada_bridge_1.zip", "a backup");
    QDir().mkpath(home + "safe");
    start();
    const Window dialog = open();
    auto& button = dialog.get<QAbstractButton>("miscBackupFolderChange");
    QStringList states;
    // A widget sends EnabledChange from within setEnabled(), so the filter runs on the thread that
    // changed the button. Returning false lets the event go on to the button.
    widgets::filterEvents(&button, [&](QEvent& event) {
        if (event.type() == QEvent::EnabledChange) {
            EXPECT_TRUE(windowThread::isCurrent());
            states.append(button.isEnabled() ? "enabled" : "disabled");
        }
        return false;
    });

    dialog.click("miscBackupFolderChange");
    chooseFile(home + "safe");

    ASSERT_TRUE(waitUntil([&] { return button.isEnabled(); }));
    // Exactly one switch off and one back on: the button is locked while the backups move.
    EXPECT_THAT(states, ElementsAre("disabled", "enabled"));
    EXPECT_EQ(button.text(), "Change backup folder");
    EXPECT_EQ(readFile(home + "safe/ada_bridge_1.zip"), "a backup");
    dialog.click("save");
    // The folder was chosen as "safe" but is stored with a closing slash.
    EXPECT_EQ(settings::getString("backup", "folder"), QDir::toNativeSeparators(home + "safe/"));
}

} // namespace
} // namespace qorda::test
