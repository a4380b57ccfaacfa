/*
 * Times work on a steady clock and offers two ways to wait: an event loop, which keeps the window
 * answering, and polling, which blocks the calling thread. A failed expectation ends the whole
 * run.
 */
#include "timing.h"

#include "foundation/module_main.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <iostream>
#include <thread>

namespace qorda::bench {

using namespace std::chrono_literals;

void require(bool condition, const QString& what)
{
    if (condition)
        return;
    std::cerr << "The benchmark expected " << what.toStdString() << ".\n";
    program::end(program::Outcome::failure);
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double millisecondsBesideWindow(const std::function<void()>& work)
{
    double milliseconds = 0;
    QEventLoop loop;
    std::thread worker([&] {
        milliseconds = millisecondsOf(work);
        // Being queued, the quit waits for the loop even if the work ends before `exec` has begun;
        // a direct call at that moment would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Joining also makes the worker's write to `milliseconds` visible here.
    worker.join();
    return milliseconds;
}

void handleEventsFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void pollUntil(const std::function<bool()>& condition, const QString& what)
{
    // The condition is tested before the first sleep, so one that already holds costs no delay.
    for (const QDeadlineTimer patience(2min); !condition(); std::this_thread::sleep_for(1ms))
        require(!patience.hasExpired(), what);
}

} // namespace qorda::bench
