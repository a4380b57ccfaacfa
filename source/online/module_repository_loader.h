#pragma once

#include "foundation/threads.h"
#include "foundation/window_requests.h"

#include <QString>

/// Loads the main indexes, and through their caches the mod indexes, on a thread of its own.
namespace qorda::repository {

/// Cleared while a loader runs; set when it is done, whether or not everything could be loaded.
inline threads::Flag reposLoaded;

/// Posted at most once, with the address of the page that offers a newer build of the program.
inline WindowEvent<QString> customEventUpdate;

/// Creates the cache folders and an empty list of further repositories in the data folder.
void prepareFolders();

/// Starts a loader, which waits for the mod library. One that still runs is stopped and changes nothing from
/// now on. Window thread only.
void init();

/// Deletes the cached indexes and loads them anew. Window thread only.
void clearCache();

} // namespace qorda::repository
