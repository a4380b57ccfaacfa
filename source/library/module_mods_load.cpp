#include "library/module_mods_load.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "foundation/text.h"
#include "foundation/window_requests.h"
#include "library/folder_swap.h"
#include "library/lua/module_lua.h"
#include "library/module_mods_cache.h"
#include "library/module_mods_links.h"
#include "platform/system.h"

#include <QStringDecoder>

#include <algorithm>

namespace qorda::mods {
namespace {

/// What one look at a mod's "mod.lua" tells.
struct ScriptFacts {
    bool hasContent = false;
    qint64 modified = 0; ///< As `files::localModificationTime` gives it.

    explicit ScriptFacts(const QString& file)
    {
        if (const auto facts = files::status(file)) {
            hasContent = files::hasContent(*facts);
            modified = files::localTime(facts->modified);
        }
    }
};

/// A mod that has a folder, with what the scan saw of its "mod.lua" where it looked.
struct FoundMod {
    QString type;
    std::optional<ScriptFacts> script;
};

/// By their keys.
using FoundMods = QMap<QString, FoundMod>;

void clearAwayInterruptedInstalls(const GameFolder& game)
{
    finishInterruptedSwaps(game);
    for (const QString& name : files::foldersIn(game.installs()))
        files::remove(game.installs() + name);
}

QStringList scanFolder(const char* title, const QString& folder)
{
    debugger::add("mods::loadList() - scan ", title, " folder {", folder, "}");
    return files::foldersIn(folder);
}

/// As `checkMod`, with what it saw of the folder's "mod.lua"; none for a folder that holds no mod.
std::optional<ScriptFacts> checkedScript(const QString& folder)
{
    const QString path = misc::path(folder);
    const ScriptFacts script(path + "mod.lua");
    if (script.hasContent || files::isFolder(path + "res"))
        return script;
    if (!files::isFolder(path))
        debugger::add("mods::checkMod() - ERROR: {", path, "} does not exist");
    return std::nullopt;
}

FoundMods scan(const GameFolder& game)
{
    const QString mod = "mod";
    FoundMods found;
    for (const QString folder = game.mods(); const QString& name : scanFolder("mods", folder)) {
        if (!isValidID(name))
            continue;
        if (const auto script = checkedScript(folder + name))
            found.insert(name, {mod, script});
    }
    for (const QString folder = game.workshop(); const QString& name : scanFolder("workshop", folder)) {
        if (!isWorkshopID(name))
            continue;
        if (const auto script = checkedScript(folder + name))
            found.insert(workshopKey(name), {mod, script});
    }
    for (const QString& name : scanFolder("staging area", game.stagingArea())) {
        if (isValidID(name))
            found.insert(stagingKey(name), {mod});
    }
    for (const QString& name : scanFolder("dlcs", game.dlcs())) {
        if (!isValidID(name))
            continue;
        if (found.contains(name))
            debugger::add("mods::loadList() - WARNING: skipping DLC {", name, "},  already found as mod!");
        else
            found.insert(name, {"dlc"});
    }
    return found;
}

void dropRemovedMods(Model& model, const FoundMods& found)
{
    debugger::add("mods::doLoad() - check for removed mods");
    for (const QString& key : model.keys()) {
        if (!found.contains(key)) {
            debugger::add("mods::doLoad() - remove {", key, "} from list (folder removed)");
            model.remove(key);
        }
    }
}

mod& recordFor(Model& model, const QString& key, const QString& type)
{
    // One look into a large model, where a new record goes too.
    const auto cached = model.lowerBound(key);
    if (cached == model.end() || cached.key() != key)
        return addToMap(model, cached, key, type);

    if (cached->aux.type != type) {
        // What the cache has was read from another folder.
        cached->aux.type = type;
        cached->aux.sv = 0;
    }
    return *cached;
}

/// A text default in bytes that are not UTF-8 keeps its literal since this build, and a cache from before it
/// has only the replacement characters, which a save of the mod's settings would write.
bool lostBytesOfADefault(const mod& record)
{
    return std::ranges::any_of(record.settings, [](const modLuaSetting& setting) {
        return setting.defaultLiteral.isEmpty() && setting.Default.contains(QChar::ReplacementCharacter);
    });
}

bool mayBeStale(const mod& record, const ScriptFacts& script)
{
    return record.name.isEmpty() || record.aux.sv != main::buildNumber ||
           record.aux.luaLanguage != locale::getCurrentLocale() || record.aux.luaDate < script.modified ||
           lostBytesOfADefault(record);
}

void readDescription(const GameFolder& game, mod& record, const QString& folder, const ScriptFacts& script)
{
    if (!script.hasContent) {
        debugger::add("mods::loadInfo() - ERROR: no mod.lua for mod {", record.vlm_id, "} found!");
    } else {
        const bool read = lua::parseModLua(folder, game.root(), script.modified, record);
        record.aux.luaParseError = !read;
        record.aux.sv = main::buildNumber;
        // A script that fails may have spent the whole budget; it is run again only once it has changed.
        if (!read) {
            record.aux.luaDate = script.modified;
            record.aux.luaLanguage = locale::getCurrentLocale();
        }
    }

    fillInfoFromID(record);
    if (record.name.isEmpty())
        debugger::add("mods::loadInfo() - ERROR: mod {", record.vlm_id, "} has no name");
}

std::optional<qint64> workshopItemOf(const QString& key, const QString& folder)
{
    if (originOf(key) == Origin::workshop)
        return text::wholeNumber(folderNameOf(key));

    constexpr qint64 sizeLimit = qint64{64} * 1024;
    const auto bytes = files::read(folder + "workshop_fileid.txt", sizeLimit);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const QString content =
        QStringDecoder(QStringConverter::encodingForData(*bytes).value_or(QStringConverter::Utf8))(*bytes);
    return text::wholeNumber(text::field(content, u'\n', 0));
}

// The scan has just looked at the "mod.lua" of most folders, which need not be looked at again.
void loadInfo(const GameFolder& game, mod& record, const std::optional<ScriptFacts>& seen)
{
    const QString folder = game.modFolder(record.vlm_id, record.aux.type);
    const ScriptFacts script = seen ? *seen : ScriptFacts(folder + "mod.lua");
    if (mayBeStale(record, script))
        readDescription(game, record, folder, script);

    record.aux.isVanilla = isVanillaMod(record.vlm_id);
    record.aux.workshopID = workshopItemOf(record.vlm_id, folder).value_or(record.aux.workshopID);
}

/// False when the player chose another game folder before it was done.
bool refreshFoundMods(const GameFolder& game, Model& model, const FoundMods& found)
{
    debugger::add("mods::doLoad() - check for added mods");
    debugger::add("mods::doLoad() - found ", found.size(), " mods in folders");

    qsizetype done = 0;
    int shown = 0;
    for (const auto& [key, entry] : found.asKeyValueRange()) {
        if (!game.isInUse())
            return false;
        // The bar has a hundred steps, and the window need not hear of the thousands of mods between them.
        if (const int percent = static_cast<int>(++done * 100 / found.size()); percent != shown)
            windowMain::progressMod(shown = percent);
        mod& record = recordFor(model, key, entry.type);
        loadInfo(game, record, entry.script);
        if (record.name.isEmpty())
            debugger::add("mods::doLoad() - ERROR: no name for mod {", key, "}");
    }
    return true;
}

} // namespace

void doLoad(const Job& job)
{
    debugger::add("mods::doLoad()");
    job.commit([](Model&) { libraryLoaded.clear(); });
    forgetLoggedLookups();
    windowMain::progressMod(0, locale::get("progress", "load"));

    clearAwayInterruptedInstalls(job.game);
    Model loaded = job.mods;
    mergeCache(job.game, loaded);
    const FoundMods found = scan(job.game);
    dropRemovedMods(loaded, found);
    if (!refreshFoundMods(job.game, loaded, found)) {
        debugger::add("mods::doLoad() - stopped, the game folder has changed");
        windowMain::progressMod(windowMain::hideBar, {});
        return;
    }

    debugger::add("mods::doLoad() - final checkup");
    debugger::add("mods::doLoad() - finished");
    job.commit([&](Model& model) {
        model = std::move(loaded);
        libraryLoaded.set();
    });
    windowMain::progressMod(windowMain::hideBar, locale::get("progress", "loaded"));
    windowMain::modListRebuild.post();
    // What the scripts' states and the copies of the load took would stay with the allocator otherwise.
    platform::releaseFreedMemory();
}

void loadInfo(const GameFolder& game, mod& record)
{
    loadInfo(game, record, std::nullopt);
}

bool checkMod(const QString& folder)
{
    return checkedScript(folder).has_value();
}

} // namespace qorda::mods
