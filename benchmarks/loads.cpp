/*
 * Times the loading of the library and of the index beside plain baselines, a bare Lua loop over
 * the same mods and a bare JSON parse, and measures the memory that reading a large cache takes.
 * What is loaded is global to the program, so a timed load starts by emptying it, waits until the
 * new state is announced and then checks the result. The cache file decides whether a load counts
 * as first or cached, so the rounds that write it also remove it.
 */
#include "foundation/files.h"
#include "foundation/module_main.h"
#include "library/lua/api.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_queue.h"
#include "online/module_repository_loader.h"
#include "process.h"
#include "repository/module_repository_lookups.h"
#include "rounds.h"
#include "support/game.h"
#include "timing.h"
#include "workbench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTimer>

namespace qorda::bench {
namespace {

/// The longest time, while it lives, for which the window has neither painted nor taken input.
class StallWatch {
public:
    StallWatch()
    {
        // The ticks come through this thread's event loop, so while that is blocked none arrives,
        // and the next one records the whole gap. Even an idle loop yields about the 5 ms between
        // two ticks, and a gap that is still open is not counted.
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_ticker.start(std::chrono::milliseconds(5));
    }

    double milliseconds() const { return static_cast<double>(m_longest); }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

bool runAndCallData(lua_State* state, const QString& file)
{
    // The file must run before data is looked up, as running it is what defines the function. The
    // first step to fail ends the chain with false.
    return luaL_dofile(state, qUtf8Printable(file)) == LUA_OK &&
           lua_getglobal(state, "data") == LUA_TFUNCTION && lua_pcall(state, 0, 1, 0) == LUA_OK;
}

/// Runs the scripts and no more: no scan, no confinement, no translation, and nothing is read from them.
void bareLuaLoop(const QStringList& modFolders)
{
    for (const QString& folder : modFolders) {
        const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
        luaL_openlibs(state.get());
        // Returning 1 hands back the top of the stack, here the argument itself, so the texts come
        // out as they went in.
        lua_register(state.get(), "_", [](lua_State*) { return 1; });
        require(runAndCallData(state.get(), folder + "strings.lua") &&
                    runAndCallData(state.get(), folder + "mod.lua"),
                folder);
    }
}

double timeLoad(Size size)
{
    // Done before the clock starts, so that freeing the earlier library is not part of the loading
    // time.
    mods::freeAll();
    const double milliseconds = millisecondsBesideWindow([] {
        mods::load();
        mods::libraryLoaded.waitUntilSet();
    });
    Workbench::settle();

    const auto wasRead = [](const mods::mod& record) { return !record.description.isEmpty(); };
    require(std::ranges::count_if(mods::allMods(), wasRead) == size.mods, "every mod to be read");
    return milliseconds;
}

void replaceModel(const mods::GameFolder& game, mods::Model model)
{
    mods::Job::begin(game).value().commit([&](mods::Model& mods) {
        mods = std::move(model);
        mods::libraryLoaded.set();
    });
}

} // namespace

Figures readLargeCache()
{
    const Collection& collection = Workbench::get().use(fullSize);
    const QString cache = collection.game + "QORDA/mods.json";
    const auto game = mods::GameFolder::inUse();
    // There is one global library, so the collection's own is set aside here and put back as soon
    // as the large one is saved.
    mods::Model kept;
    for (const mods::mod& record : mods::allMods())
        kept.insert(record.vlm_id, record);

    const mods::Model large = test::largeLibrary();
    replaceModel(game, large);
    require(mods::saveList(game), "the cache to be written");
    replaceModel(game, std::move(kept));
    const double fileMegabytes = static_cast<double>(files::size(cache).value_or(0)) / 1e6;

    const qint64 self = QCoreApplication::applicationPid();
    // The reset comes before the first reading, so that both readings start from the trimmed
    // memory. The large model is already alive by then, so the peak covers only what reading the
    // cache adds.
    process::resetOwnPeak();
    const double before = process::residentMegabytes(self);
    {
        mods::Model read;
        mods::mergeCache(game, read);
        require(read == large, "the cache to be read back whole");
    }
    const double peak = process::peakMegabytes(self) - before;
    files::remove(cache);
    return {{"peak", peak}, {"file", fileMegabytes}};
}

Figures loadLibrary(Size size)
{
    const Collection& collection = Workbench::get().use(size);
    const QString cache = collection.game + "QORDA/mods.json";
    Figures figures{{"lua", millisecondsOf([&] { bareLuaLoop(collection.modFolders); })}};
    // The load that set up the collection has saved its cache, and a first load reads none.
    files::remove(cache);
    {
        // Lives in a block with the first load alone, so that the cached load cannot add to the
        // stall.
        const StallWatch stall;
        figures["first"] = timeLoad(size);
        figures["stall"] = stall.milliseconds();
    }

    require(mods::saveList() && files::hasContent(cache), "the cache to be written");
    figures["cached"] = timeLoad(size);
    files::remove(cache);
    return figures;
}

Figures loadIndex(Size size)
{
    const Collection& collection = Workbench::get().use(size);
    const double parse = millisecondsOf(
        [&] { require(QJsonDocument::fromJson(collection.index).isObject(), "the index to be JSON"); });

    // As after a start: the index is in its cache file, and there is no earlier one to be freed.
    repository::clearIndexes();
    // Has the list follow the cleared indexes before the clock starts.
    windowMain::repoListRebuild.post();
    Workbench::settle();
    const double load = millisecondsOf(repository::init) +
                        millisecondsBesideWindow([] { repository::reposLoaded.waitUntilSet(); });
    Workbench::settle();
    // The ids of modIndex run from 1 to size.entries, so finding the last one shows that the index
    // was taken in up to its end.
    require(repository::getMod(repository::communitySource, size.entries) != nullptr,
            "the index to be loaded");
    return {{"parse", parse}, {"load", load}};
}

} // namespace qorda::bench
