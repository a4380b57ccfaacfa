#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

/// Whose the TCP sockets of this computer are, so that a connection on the loopback address can be told from
/// one of another user's programs.
namespace qorda::platform {

/// An address and a port of a TCP socket. An IPv4 address is held as IPv6 maps it (::ffff:a.b.c.d), so that
/// both kinds of socket compare alike.
struct SocketEnd {
    std::array<std::uint8_t, 16> address{}; ///< In the order in which the network sends them.
    std::uint16_t port = 0;

    bool operator==(const SocketEnd&) const = default;
};

/// A user id in decimal on Linux, a security identifier in its text form on Windows. Under Wine, that of the
/// Unix user, in decimal.
using Account = std::string;

/// The account that this process runs as. Empty when the system does not tell.
Account currentAccount();

/// The account that owns the socket at the theirs end of one of this process's connections, both ends as this
/// process sees them. Until the theirs side has accepted the connection, that of its listening socket. None
/// when the system does not tell, or when the theirs side has let go of its socket, as one that has closed
/// it.
std::optional<Account> ownerOfFarEnd(const SocketEnd& ours, const SocketEnd& theirs);

/// Ends what a connected socket sends, which goes on receiving, so that the theirs end reads the end of the
/// message while this side still holds its socket.
bool finishSending(std::intptr_t socket);

} // namespace qorda::platform
