#pragma once

#include <QString>

#include <functional>

/// Keeps the program single: the first start listens on a loopback port, and a later one hands its arguments
/// over. One connection carries one UTF-8 string and ends by being closed. Window thread only.
namespace qorda::instance {

/// Starts the server thread, which calls `callback` with each string, in the order in which they were sent.
/// False when the port is taken.
bool create(quint16 port, std::function<void(const QString&)> callback);

/// Sends to the port that `create` was given. False when nothing listens there or the text is empty.
bool sendString(const QString& text);

/// Returns once the port is free again.
void stop();

} // namespace qorda::instance
