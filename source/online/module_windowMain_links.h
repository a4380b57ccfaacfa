#pragma once

#include "foundation/window_requests.h"
#include "repository/module_repository_lookups.h"

#include <condition_variable>
#include <mutex>

/// From a download link to a download.
namespace qorda::windowMain {

/// A single token that any thread may take and any other give back.
class Token {
public:
    /// Waits while it is taken.
    void take();
    /// False when it is taken already.
    bool takeIfFree();
    /// Changes nothing when it is free.
    void giveBack();

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    bool m_taken = false;
};

/// Taken exactly while a select-files dialog is pending or open, so that links get theirs one after the
/// other.
inline Token selectMutex;

/// Asks the player which files of a mod to download. The handler gives `selectMutex` back when that is done.
inline WindowEvent<repository::ModRef> customEventSelectFiles;

/// Downloads what the link names once the repositories are loaded. Returns at once. Any thread.
void handleDownloadLink(const QString& link);

} // namespace qorda::windowMain
