#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <utility>

/// The one way from workers to the window. Nothing here waits for the window thread, so all of it may be
/// used while holding locks.
namespace qorda {

namespace windowThread {

bool isCurrent();

/// Has the window thread run `task`, after every task that was posted before it.
void post(std::function<void()> task);

} // namespace windowThread

/// Something that any thread can tell the window. It is dropped when no handler is bound on its arrival.
template <class... Data>
class WindowEvent {
public:
    /// Window thread only.
    void bind(std::function<void(const Data&...)> handler) { m_handler = std::move(handler); }

    void post(Data... data) const
    {
        windowThread::post([this, ... data = std::move(data)] {
            if (m_handler)
                m_handler(data...);
        });
    }

private:
    std::function<void(const Data&...)> m_handler;
};

/// Asks the window to show the current state of something again. Requests that arrive while one is pending
/// are merged into it.
class RebuildRequest {
public:
    /// Window thread only.
    void bind(std::function<void()> rebuild) { m_rebuild = std::move(rebuild); }

    void post();

private:
    std::function<void()> m_rebuild;
    std::atomic<bool> m_pending = false;
};

namespace windowMain {

/// Values of a progress row besides 0 to 100.
inline constexpr int hideBar = -1;
inline constexpr int keepBar = -2; ///< The repository row only.

/// The text that leaves a row's text as it is.
inline const QString keepText = QStringLiteral("\x01");

enum class ProgressRow { mod, repository };

struct progressRequest {
    ProgressRow row = ProgressRow::mod;
    int value = hideBar;
    QString text;
};

void progressMod(int value, const QString& text = keepText);
void progressRepo(int value, const QString& text = keepText);

inline WindowEvent<progressRequest> progressEvent;

inline RebuildRequest modListRebuild;      ///< Answered by `mods::displayMods`.
inline RebuildRequest repoListRebuild;     ///< Answered by `repository::displayMods`.
inline RebuildRequest sourceFilterRebuild; ///< Answered by `repository::updateSourceFilter`.

} // namespace windowMain
} // namespace qorda
