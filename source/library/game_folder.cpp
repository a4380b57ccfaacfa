/*
 * Derives folders from one snapshot of the game directory; its generation, compared with the
 * current one, tells whether that choice still holds.
 */
#include "library/game_folder.h"

#include "foundation/deployment.h"
#include "foundation/module_misc.h"
#include "library/module_mods.h"

namespace qorda::mods {

bool GameFolder::isInUse() const
{
    return isSet() && m_folder.generation == main::gameDirectory.snapshot().generation;
}

QString GameFolder::workshop() const
{
    // Two levels up: from "s/common/game" this leads to "s/workshop/content".
    return below("../../workshop/content/" + deployment::values().steamAppId);
}

QString GameFolder::modFolder(const QString& key, const QString& type) const
{
    // The origin goes before the type: a workshop map lies in the workshop folder, not in "maps".
    const auto parent = [&] {
        if (originOf(key) == Origin::workshop)
            return workshop();
        if (originOf(key) == Origin::staging)
            return stagingArea();
        if (type == u"dlc")
            return dlcs();
        return type == u"map" ? maps() : mods();
    };
    return misc::path(parent() + folderNameOf(key));
}

QString GameFolder::below(const QString& relativePath) const
{
    return misc::path(m_folder.path + u'/' + relativePath);
}

QString getModFolder(const QString& id, const QString& type)
{
    return GameFolder::inUse().modFolder(id, type);
}

} // namespace qorda::mods
