#pragma once

#include "library/game_folder.h"

#include <QString>

#include <functional>

/// Everything that changes the library runs on one worker, one job at a time, in the order of asking. Any
/// thread may ask, and none waits for the job.
namespace qorda::mods {

enum class Action { load, install, uninstall, backup, update, restore };

struct queueEntry {
    Action action;
    QString argument; ///< An archive's path or a mod's key.
    GameFolder game;  ///< The job is dropped when this is not the folder in use at its turn.
};

void addToQueue(Action action, const QString& argument, const GameFolder& game = GameFolder::inUse());

/// Also clears `libraryLoaded`, at once.
void load();
void install(const QString& archive);
void restore(const QString& backupArchive);
void uninstall(const QString& key);
void backupMod(const QString& key);
void update(const QString& key);

/// Saves the library, makes `folder` the game folder and has that one loaded. Window thread only.
void switchGameFolder(const QString& folder);

/// Blocks until no queued or running job matches.
void waitForJobs(const std::function<bool(const queueEntry&)>& matches);

} // namespace qorda::mods
