/*
 * Prepares the program's global state for each window test, opens the windows and waits for
 * background work. The constructor sets up what the windows need before they exist; a test then
 * calls `openWindows` for a program without a game folder, or `start` for one on the sample.
 */
#include "ui/fixture.h"

#include "foundation/module_images.h"
#include "foundation/module_main.h"
#include "library/module_mods_install.h"
#include "online/module_repository_loader.h"
#include "online/module_windowMain_links.h"
#include "ui/module_modInformation.h"
#include "ui/module_windowMain.h"
#include "ui/module_windowSettings.h"
#include "ui/program_control.h"

namespace qorda::test {

WindowTest::WindowTest()
{
    main::prepareGlobals();
    main::gameDirectory.set({});
    images::loadImages();
    modInformation::loadLayout();
    repository::prepareFolders();
    mods::updateLinkHandler = windowMain::handleDownloadLink;
    // Ending and restarting are only counted, so the test process lives on.
    programControl = {[this] { ++exits; }, [this] { ++restarts; }};
}

WindowTest::~WindowTest()
{
    EXPECT_FALSE(logged("locale::getEx() - failed to load"));
}

void WindowTest::openWindows()
{
    windowMain::create();
    windowSettings::create(windowMain::window);
    window = Window(windowMain::window);
    window->show();
    settle();
}

void WindowTest::start()
{
    main::gameDirectory.set(installation.gameFolder());
    openWindows();
    loadLibrary();
    waitForRepositories();
}

void WindowTest::waitForRepositories()
{
    ASSERT_TRUE(waitUntil([] { return repository::reposLoaded.isSet(); }));
    settle();
}

void WindowTest::addToSample(const QString& id, const Tree& files) const
{
    writeTree(folderOf(id), files);
}

testing::AssertionResult WindowTest::waitForInstalls(qsizetype count)
{
    const testing::AssertionResult installed = waitForLog("mods::doInstall() - finished", count);
    // The log line does not show that the lists are up to date, so remaining work is finished
    // first, even after a failed wait.
    finishJobs();
    settle();
    return installed;
}

} // namespace qorda::test
