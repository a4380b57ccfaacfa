#pragma once

#include "data.h"
#include "support/game.h"
#include "support/web_server.h"

#include <map>

namespace qorda::bench {

/// A game folder with its mods, and the home server whose index goes with it.
struct Collection {
    Size size;
    QString game;
    QStringList modFolders;
    QString homeServer;
    QByteArray index;
};

/// The program as it runs for a player, with its main window and its log file, in a throw-away home.
class Workbench : public test::GameTest {
public:
    Workbench();
    ~Workbench() override;

    /// The one that `main` has made.
    static Workbench& get();

    /// Makes the collection of that size, on first use, and leaves the program with both lists full of it.
    const Collection& use(Size size);

    /// Lets the worker and the window finish whatever they still have to do.
    static void settle();

    using GameTest::makeArchive;
    using GameTest::root;

    test::WebServer server;

private:
    void TestBody() override {}
    Collection makeCollection(Size size);

    std::map<int, Collection> m_collections; ///< By their number of mods.
    const Collection* m_inUse = nullptr;
};

} // namespace qorda::bench
