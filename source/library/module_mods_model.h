#pragma once

#include "foundation/threads.h"
#include "library/game_folder.h"
#include "library/module_mods.h"

#include <QMap>

#include <functional>

/// The worker's side of the model.
namespace qorda::mods {

using Model = QMap<QString, mod>;

/// Set while the model holds a completed load of the game folder in use.
inline threads::Flag libraryLoaded;

/// What a job of the work queue works on from start to end: the game folder that it began with and the mods
/// that were there. It does its slow work on copies and holds the model's lock only to commit, so that the
/// window never waits for a script or a disk.
struct Job {
    GameFolder game;
    Model mods;

    /// None when the folder is no longer the one in use.
    static std::optional<Job> begin(const GameFolder& game);

    /// Changes the model in one step, unless it has become another folder's meanwhile.
    void commit(const std::function<void(Model&)>& change) const;
};

/// The records of a completed load, and the count of changes to the model that they show.
struct LoadedMods {
    QList<mod> records;
    quint64 revision = 0;
};

/// The records of a completed load of `game`; none while the model holds no such load.
std::optional<LoadedMods> loadedModsOf(const GameFolder& game);

/// Takes the model for unloaded from now on, so that nothing saves it again, unless it has changed since
/// `revision`. False, with nothing changed, when it has.
bool unloadUnlessChangedSince(quint64 revision);

/// A new record in `model`, in place of any with that key.
mod& addToMap(Model& model, const QString& id, const QString& type);
/// The same for a key that `model` lacks, whose record goes just before `next`.
mod& addToMap(Model& model, Model::iterator next, const QString& id, const QString& type);

} // namespace qorda::mods
