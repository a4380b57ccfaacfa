#pragma once

#include "platform/sockets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

/// What the system's tables of TCP sockets are searched by, on either system.
namespace qorda::platform {

/// Whether a socket is bound to any address rather than to one: `::`, or `0.0.0.0` as IPv6 maps it.
inline bool isUnspecified(const SocketEnd& end)
{
    constexpr std::array<std::uint8_t, 16> none{};
    constexpr std::array<std::uint8_t, 16> noIpv4{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return end.address == none || end.address == noIpv4;
}

/// The listening socket among `entries` that takes connections to `end`: one bound to its very address before
/// one bound to any. `listens` tells the entries of listening sockets.
template <class Entry, class Listens>
const Entry* listenerOf(const std::vector<Entry>& entries, const SocketEnd& end, Listens listens)
{
    for (const bool exactly : {true, false}) {
        const auto found = std::ranges::find_if(entries, [&](const Entry& entry) {
            return listens(entry) && entry.local.port == end.port &&
                   (exactly ? entry.local.address == end.address : isUnspecified(entry.local));
        });
        if (found != entries.end())
            return &*found;
    }
    return nullptr;
}

} // namespace qorda::platform
