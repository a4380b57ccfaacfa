#pragma once

#include "platform/sockets.h"

#include <QString>

#include <functional>
#include <optional>

/// Keeps the program single for each user: the first start listens on a loopback port, and a later one hands
/// its arguments over. One connection carries one UTF-8 string, which ends when the sender stops sending; the
/// sender holds its socket until the server has closed the connection, so that the server can tell whose it
/// is. Strings go only between programs of one account. Window thread only.
namespace qorda::instance {

/// Starts the server thread, which calls `callback` with each string, in the order in which they were sent.
/// A connection of another account, or of one that cannot be told, is dropped unread. False when the port is
/// taken.
bool create(quint16 port, std::function<void(const QString&)> callback);

/// Sends to the port that `create` was given. False when nothing listens there, when what listens is not this
/// account's, or when the text is empty.
bool sendString(const QString& text);

/// Whose the theirs end of a connection is, both ends as this process sees them; none when unknown.
using OwnerLookup = std::function<std::optional<platform::Account>(const platform::SocketEnd& ours,
                                                                   const platform::SocketEnd& theirs)>;
/// Puts another lookup in the place of the system's, as a test needs to play another user.
void setOwnerLookup(OwnerLookup lookup);

/// Returns once the port is free again.
void stop();

} // namespace qorda::instance
