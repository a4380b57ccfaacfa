#pragma once

#include <QString>

#include <atomic>
#include <mutex>

namespace qorda::main {

inline constexpr qint64 buildNumber = 2410;
inline const QString version = QStringLiteral("QORDA v" QORDA_VERSION);

/// Set by `prepareGlobals` and only read afterwards.
inline QString userAgent;
inline QString supportUrl;

/// While set, every existing folder passes for a game folder.
inline std::atomic<bool> testMode = false;

/// The game folder in use, empty while none is known. Set on the window thread, read on any.
class GameDirectory {
public:
    /// The folder as it was at one moment. Each `set` begins a new generation, so that work begun for one
    /// folder can tell that it is stale even when the player has come back to the same path.
    struct Snapshot {
        QString path;
        quint64 generation = 0;
    };

    QString get() const { return snapshot().path; }
    Snapshot snapshot() const;
    void set(const QString& path);

private:
    mutable std::mutex m_mutex;
    Snapshot m_current;
};

inline GameDirectory gameDirectory;

/// Loads the deployment values and makes the globals above. The data folder must be the current folder.
void prepareGlobals();

/// Gives the HTTP client the proxy of the settings, or none.
void initProxy();

/// Registers or removes the URL protocol, as the settings ask.
void updateDesktopIntegration();

} // namespace qorda::main

namespace qorda::program {

enum class Outcome { success = 0, failure = 1 };

/// The one way out of the process. Threads are not awaited and nothing is saved. May be called from a fault
/// hook.
[[noreturn]] void end(Outcome outcome = Outcome::success) noexcept;

} // namespace qorda::program
