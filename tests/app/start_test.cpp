/*
 * Checks how start-up arguments are handled and when a stored window placement is accepted.
 * Archives are followed from the argument through the held list and the jobs to the mods folder,
 * partly by what the log says. The order of the calls matters there, because the same argument is
 * treated differently before and after the release.
 */
#include "app/module_main_arguments.h"
#include "app/window_placement.h"
#include "foundation/files.h"
#include "foundation/module_images.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "support/game.h"
#include "ui/module_windowMain.h"

#include <QDir>
#include <QScreen>

namespace qorda::test {
namespace {

using Arguments = GameTest;

TEST_F(Arguments, OnlyRelativePathsAreMadeAbsolute)
{
    const QString absolute = QDir::toNativeSeparators(QDir::rootPath() + "mods/a.zip");
    for (const QString& argument :
         QStringList{"", "-SHOW", "-TestMode", "qorda://download/doduze/1", absolute})
        EXPECT_EQ(main::withAbsolutePath(argument), argument);
    // The last two look like a switch and like a Qt resource path, which Qt regards as absolute,
    // but both have to be taken for files.
    for (const QString name : {"a b.zip", "../a.zip", "-a.zip", ":a.zip"}) {
        QString expected = QDir::currentPath() + '/' + name;
#ifdef _WIN32
        // Windows takes a parent folder's ".." out of a path as it makes it whole; Linux leaves it.
        expected = QDir::cleanPath(expected);
#endif
        EXPECT_EQ(main::withAbsolutePath(name), QDir::toNativeSeparators(expected));
    }
}

TEST_F(Arguments, ArchivesWaitForTheEndOfTheStartAndNeedAGameFolder)
{
    const auto archiveOf = [&](const QString& id) {
        return makeArchive(id + ".zip", inFolder(id, modFiles(id)));
    };
    writeFile(root + "empty.zip", {});
    // All three are handed over before the release, so even the good archive must not be installed
    // while the library loads.
    main::handleParameter(archiveOf("ada_early_1"));
    main::handleParameter(root + "empty.zip");
    main::handleParameter(root + "missing.zip");
    loadLibrary();
    EXPECT_FALSE(logged("mods::doInstall("));

    main::releaseHeldArchives();
    main::handleParameter(archiveOf("ada_late_1"));
    // The late archive has to be finished before the game folder is taken away in the next line.
    finishJobs();
    main::gameDirectory.set({});
    main::handleParameter(archiveOf("ada_homeless_1"));
    finishJobs();

    EXPECT_EQ(files::list(game + "mods", platform::EntryKind::folder),
              QStringList({"ada_early_1", "ada_late_1"}));
    // The early and the late archive make two; the empty, the missing and the homeless one must
    // not get as far as an installation.
    EXPECT_EQ(timesLogged("mods::doInstall(" + root), 2);
    EXPECT_FALSE(logged("drop job"));
}

TEST_F(Arguments, SwitchesIgnoreCase)
{
    main::handleParameter("-TestMode");
    EXPECT_TRUE(main::testMode);
}

using Placement = Sandbox;

TEST_F(Placement, IsRestoredOnlyWhollyInsideADesktop)
{
    images::loadImages();
    windowMain::create();
    const QSize desktop = windowMain::window->screen()->size();
    // Starting at 1, this leaves one free pixel on each side: on a desktop 1920 wide, the window
    // covers 1 to 1918.
    const int width = desktop.width() - 2;
    const int height = desktop.height() - 2;

    // The refused cases depart from the accepted one by a single pixel or by an unusable size. The
    // last width would equal the accepted one if it were cut to 32 bits.
    const std::pair<std::array<qint64, 4>, bool> cases[] = {
        {{1, 1, width, height}, true},
        {{0, 1, width, height}, false},
        {{1, 0, width, height}, false},
        {{1, 1, width + 1, height}, false},
        {{1, 1, width, height + 1}, false},
        {{1, 1, -1, -1}, false},
        {{1, 1, (qint64{1} << 32) + width, height}, false},
    };
    for (const auto& [stored, restored] : cases) {
        for (std::size_t index = 0; const char* key : {"x", "y", "width", "height"})
            settings::setInteger("window", key, stored[index++]);
        // The log keeps the lines of earlier cases, so a new line shows only as a higher count.
        const qsizetype before = timesLogged("window location valid on desktop #0");

        main::restorePlacement();

        EXPECT_EQ(timesLogged("window location valid on desktop #0") > before, restored)
            << testing::PrintToString(stored);
    }
}

} // namespace
} // namespace qorda::test
