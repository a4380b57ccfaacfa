/*
 * Runs tasks from any thread on the application's thread, in the order they were posted. A post
 * appends to a locked queue and asks Qt's event loop for a round of `runTasks`, which several
 * posts can share. Progress reports and rebuild requests go the same way.
 */
#include "foundation/window_requests.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>
#include <mutex>

namespace qorda {
namespace {

std::mutex tasksMutex;
std::deque<std::function<void()>> tasks;
bool wakeUpPosted = false;

std::function<void()> takeTask()
{
    const std::scoped_lock lock(tasksMutex);
    if (tasks.empty())
        return {};
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    return task;
}

std::size_t beginRound()
{
    const std::scoped_lock lock(tasksMutex);
    // Cleared under the same lock that counts the tasks: one posted later is not in this round,
    // but brings its own wake-up.
    wakeUpPosted = false;
    return tasks.size();
}

/// Runs only the tasks that are there already, so that a busy worker cannot keep the window from painting.
void runTasks()
{
    for (std::size_t left = beginRound(); left > 0; --left) {
        if (const auto task = takeTask())
            task();
    }
}

} // namespace

bool windowThread::isCurrent()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void windowThread::post(std::function<void()> task)
{
    const std::scoped_lock lock(tasksMutex);
    tasks.push_back(std::move(task));
    if (!std::exchange(wakeUpPosted, true))
        QMetaObject::invokeMethod(QCoreApplication::instance(), runTasks, Qt::QueuedConnection);
}

void RebuildRequest::post()
{
    if (m_pending.exchange(true))
        return;
    windowThread::post([this] {
        // Cleared before the rebuild, so that a request made while it runs queues another.
        m_pending = false;
        if (m_rebuild)
            m_rebuild();
    });
}

void windowMain::progressMod(int value, const QString& text)
{
    progressEvent.post({ProgressRow::mod, value, text});
}

void windowMain::progressRepo(int value, const QString& text)
{
    progressEvent.post({ProgressRow::repository, value, text});
}

} // namespace qorda
