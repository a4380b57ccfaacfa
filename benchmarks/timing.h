#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace qorda::bench {

/// Ends the run unless the work that was measured has really been done.
void require(bool condition, const QString& what);

double millisecondsOf(const std::function<void()>& work);

/// Times work that blocks. It runs on another thread, while the window handles its events as usual.
double millisecondsBesideWindow(const std::function<void()>& work);

void handleEventsFor(std::chrono::milliseconds duration);

/// Blocks until the condition holds, and ends the run when that takes minutes.
void pollUntil(const std::function<bool()>& condition, const QString& what);

} // namespace qorda::bench
