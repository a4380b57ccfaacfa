/*
 * Installs a mod's folder by renames through a swap folder of its own. Once that folder is made,
 * `swapIntoPlace` ends with `finish`, whether the renames worked or not, and
 * `finishInterruptedSwaps` calls the same for swaps that were cut off. `finish` goes by the
 * folder's entries alone, so nothing else has to be remembered.
 */
#include "library/folder_swap.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "library/module_mods.h"

#include <algorithm>

namespace qorda::mods {
namespace {

constexpr const char* oldMod = "old";
constexpr const char* newMod = "new";

QString unusedSwapFolder(const GameFolder& game, const QString& id)
{
    // "abc" gets "abc.1", or "abc.2" when that is still there: an earlier swap's folder may hold
    // the only copy of a mod.
    for (int number = 1;; ++number) {
        QString folder = misc::path(game.swaps() + id + '.' + QString::number(number));
        if (!files::exists(folder))
            return folder;
    }
}

/// Deletes a swap's folder once nothing in it is needed any more.
void finish(const QString& swap, const QString& target)
{
    const auto entries = platform::listFolder(files::toPath(swap));
    // Unknown contents may include that copy, so nothing is deleted.
    if (!entries)
        return;

    const auto holds = [&](const char* name) {
        return std::ranges::find(*entries, platform::Path(name), &platform::FolderEntry::name) !=
               entries->end();
    };
    // "new" alone means that no installed mod was moved away, "old" alone that its successor is in
    // place.
    if (holds(oldMod) && holds(newMod)) {
        if (!files::rename(swap + oldMod, target)) {
            debugger::add("mods::doInstall() - ERROR: cannot put {", target, "} back, it is kept in {", swap,
                          "}");
            return;
        }
        debugger::add("mods::doInstall() - put {", target, "} back");
    }
    files::remove(swap);
}

} // namespace

bool swapIntoPlace(const GameFolder& game, const platform::Path& newFolder, const QString& id)
{
    const QString swap = unusedSwapFolder(game, id);
    const QString target = game.mods() + id;
    if (!misc::CreateDirectory(game.mods()) || !misc::CreateDirectory(swap))
        return false;

    const bool swapped = platform::rename(newFolder, files::toPath(swap + newMod)) &&
                         (!files::isFolder(target) || files::rename(target, swap + oldMod)) &&
                         files::rename(swap + newMod, target);
    finish(swap, target);
    return swapped;
}

void finishInterruptedSwaps(const GameFolder& game)
{
    for (const QString& name : files::foldersIn(game.swaps())) {
        // The stem is the target's folder name; without a valid one nothing is touched.
        if (const QString id = files::stem(name); isValidID(id) && files::isPlainName(name))
            finish(misc::path(game.swaps() + name), game.mods() + id);
    }
}

} // namespace qorda::mods
