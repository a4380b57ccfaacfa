/*
 * Brings up the program's main window and fills both of its lists from generated collections. A
 * collection is written to disk and put on the server once, then kept, so that a later switch only
 * points the program at it and loads again. The constructor has to run before `get`, and `use`
 * before any work that needs full lists. Both the constructor and `use` end the run if the window
 * or the lists are not as expected.
 */
#include "workbench.h"

#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_main.h"
#include "library/module_mods.h"
#include "library/module_mods_queue.h"
#include "online/module_repository_loader.h"
#include "timing.h"
#include "ui/module_windowMain.h"

#include <QTableView>
#include <QTest>

namespace qorda::bench {
namespace {

constexpr QSize windowSize(1280, 900);

/// Longer than the worker's pause after a job.
constexpr std::chrono::milliseconds settlingTime(150);

// Set for the lifetime of the one object. `get` dereferences it unchecked, so it may be called
// only while a `Workbench` exists.
Workbench* current = nullptr;

int rowsOf(const QString& list)
{
    return windowMain::control<QTableView>(list)->model()->rowCount();
}

} // namespace

Workbench::Workbench()
{
    current = this;
    debugger::setLogFile("qorda.log");
    images::loadImages();
    repository::prepareFolders();
    windowMain::create();
    windowMain::window->resize(windowSize);
    windowMain::window->show();
    require(QTest::qWaitForWindowExposed(windowMain::window), "the main window on the screen");
}

Workbench::~Workbench()
{
    current = nullptr;
}

Workbench& Workbench::get()
{
    return *current;
}

const Collection& Workbench::use(Size size)
{
    // Collections are told apart by their number of mods alone; the number of entries is not
    // compared.
    if (m_inUse && m_inUse->size.mods == size.mods)
        return *m_inUse;
    if (!m_collections.contains(size.mods))
        m_collections.emplace(size.mods, makeCollection(size));
    // Stays valid when more collections are added, since a map does not move its elements.
    m_inUse = &m_collections.at(size.mods);

    // The folder and the server's address have to change before the loads below, or these would
    // read the previous collection.
    main::gameDirectory.set(m_inUse->game);
    deploy("homeServer", m_inUse->homeServer);
    mods::freeAll();
    mods::load();
    repository::init();
    // The wait blocks, so it runs on another thread while this one goes on handling events.
    millisecondsBesideWindow([] { repository::reposLoaded.waitUntilSet(); });
    settle();
    require(rowsOf("modList") == size.mods && rowsOf("repoList") == size.entries, "both lists to be full");
    return *m_inUse;
}

void Workbench::settle()
{
    // The window answers while the worker ends its jobs, as in the program, where nothing waits for them.
    // A job ends with the save of the mod cache, which takes a while in a large library.
    millisecondsBesideWindow(test::waitForEmptyQueue);
    finishJobs();
    // Lets the worker's pause run out and the window handle the events that the finished jobs have
    // left.
    handleEventsFor(settlingTime);
}

Collection Workbench::makeCollection(Size size)
{
    // Keeps collections apart on disk and on the server: 5,000 mods live below "5000/steamapps/"
    // and are served below "/5000".
    const QString name = QString::number(size.mods);
    const QString steam = root + name + "/steamapps/";
    Collection made{.size = size,
                    .game = steam + "common/Velmora/",
                    .homeServer = server.url('/' + name),
                    .index = modIndex(size, server.url())};
    makeGameFolder(made.game);
    made.modFolders = writeMods(made.game + "mods/", steam + "workshop/content/0/", size);

    // The link leads back to this collection's own `mods.json`, served two lines below.
    const QString mainIndex = R"({"repository":{"name":"Home"},"mods":[{"url":"%1/mods.json","age":86400}]})";
    server.serve('/' + name + "/repository/", mainIndex.arg(made.homeServer).toUtf8());
    server.serve('/' + name + "/mods.json", made.index);
    return made;
}

} // namespace qorda::bench
