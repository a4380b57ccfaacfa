/*
 * Runs the program's own start-up, repository and install code against a sample installation under
 * the test's root. One test follows links to installed mods, one looks up the game folder while
 * the settings name none, and one drives the separate tool through a restart and a signal. The
 * first depends on its order: globals and game folder, then the library, then the repositories,
 * and only then a link.
 */
#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "library/module_mods.h"
#include "online/module_modInformation_avatars.h"
#include "online/module_repository_loader.h"
#include "online/module_windowMain_links.h"
#include "platform/desktop.h"
#include "sample/tool/installation.h"
#include "support/game.h"

#include <QProcess>

namespace qorda::test {
namespace {

using Sample = GameTest;

TEST_F(Sample, InstallsFromBothOfItsIndexesAndUpdatesAMod)
{
    const sample::Installation installation(root);
    main::prepareGlobals();
    main::gameDirectory.set(settings::getString("", "path"));
    const QString playersSettings = installation.gameFolder() + "mods/ferrin_coastal_express_1/settings.lua";
    // Read before anything is installed: the last offer updates this mod, and the player's file
    // has to come through byte for byte.
    const QByteArray settingsBefore = readFile(playersSettings);
    repository::prepareFolders();
    loadLibrary();
    repository::init();
    ASSERT_TRUE(waitForProgress(windowMain::ProgressRow::repository, "Repositories loaded"));

    const std::pair<QString, QString> offers[] = {
        {"doduze/1104/1", "okoro_valley_bus_1"},
        {"workshop/70520/1", "oakhollow_old_ember_1"},
        {"doduze/1101/2", "ferrin_coastal_express_1"},
    };
    // Only the first two sections are passed on, as in doduze/1104, yet the stored source has to
    // be the whole doduze/1104/1. The count rises with each install, so the log line of an earlier
    // one does not end the wait.
    for (qsizetype installs = 0; const auto& [link, id] : offers) {
        windowMain::handleDownloadLink(link.section('/', 0, 1));
        ASSERT_TRUE(waitForLog("mods::doInstall() - finished", ++installs));
        EXPECT_EQ(mods::findMod(id).value().aux.installSource, link);
    }
    EXPECT_EQ(mods::findMod("ferrin_coastal_express_1")->version, "1.4");
    EXPECT_EQ(readFile(playersSettings), settingsBefore);

    EXPECT_TRUE(http::get({repository::getMod("workshop", 70520)->thumbnail.toString()}).succeeded());
    bool avatarShown = false;
    modInformation::requestAvatar({.vlnetId = 501}, [&](const QImage&) { avatarShown = true; });
    EXPECT_TRUE(waitUntil([&] { return avatarShown; }));
}

TEST_F(Sample, IsFoundThroughSteamOnAFirstStart)
{
#ifdef _WIN32
    GTEST_SKIP() << "On Windows the game is found through the registry, where the sample puts nothing";
#endif
    // Leaves the path setting empty, so the folder found below can come only from the lookup.
    const sample::Installation installation(root, sample::GamePath::unknown);

    EXPECT_EQ(settings::getString("", "path"), "");
    const std::string found = platform::readRegistryString(
        platform::RegistryRoot::localMachine,
        R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Steam App 0)", "InstallLocation");
    EXPECT_EQ(misc::path(QString::fromStdString(found)), installation.gameFolder());
}

TEST_F(Sample, OutlivesARestartOfItsProgramAndIsGoneAfterASignal)
{
    if (QString(QORDA_SAMPLE_TOOL).isEmpty())
        GTEST_SKIP() << "The tool that runs a program on the sample is built for Linux only";
    // The second instance waits until the first has ended, and then tells where it finds its home.
    writeFile(root + "program", R"(#!/bin/sh
        if [ $# = 0 ]; then "$0" $$ & exit; fi
        while [ -e /proc/$1 ]; do sleep 0.05; done
        sleep 0.5
        ls "$HOME/.qorda/QORDA.ini" "$XDG_DATA_HOME/Steam/steamapps" > /dev/null && echo restarted
        while :; do sleep 0.05; done
    )");
    // Started without arguments, the script launches itself with its own process id and exits. The
    // half second after that exit gives a tool that mistook it for the end time to delete the
    // sample; ls would then fail and nothing be printed.
    run("chmod", {"+x", root + "program"});
    const Tree realHome = readTree(home);

    QProcess tool;
    tool.start(QORDA_SAMPLE_TOOL, {root + "program"});
    QByteArray output;
    // Output may arrive in pieces, so it is collected over the polls.
    EXPECT_TRUE(waitUntil([&] { return (output += tool.readAll()).contains("restarted"); }));
    EXPECT_EQ(tool.state(), QProcess::Running);

    // On Linux this sends SIGTERM. A normal exit shows that the tool handled the signal instead of
    // dying from it, and a tmp without folders that it cleared the sample away.
    tool.terminate();
    EXPECT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(files::list(root + "tmp", platform::EntryKind::folder), QStringList());
    EXPECT_EQ(readTree(home), realHome);
}

} // namespace
} // namespace qorda::test
