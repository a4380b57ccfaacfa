#include "platform/kernel_sockets.h"

#include "platform/socket_tables.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace qorda::platform {
namespace {

/// The states of the kernel's table that matter here.
enum State : unsigned { established = 0x01, synReceived = 0x03, listening = 0x0A };

struct TableEntry {
    SocketEnd local;
    SocketEnd remote;
    unsigned state = 0;
    Account owner;
    std::uint64_t inode = 0; ///< 0 for a socket that no process holds.
};

template <class Number>
bool readHex(std::string_view text, Number& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    return error == std::errc() && end == text.data() + text.size();
}

/// The kernel writes each 32 bits of an address as the number that they make in the computer's own byte
/// order, and the port as a number.
bool readEnd(std::string_view text, SocketEnd& end)
{
    constexpr std::size_t wordDigits = 8;
    const auto colon = text.find(':');
    const std::string_view address = text.substr(0, colon);
    if (colon == text.npos || (address.size() != wordDigits && address.size() != 4 * wordDigits) ||
        !readHex(text.substr(colon + 1), end.port))
        return false;

    end.address = {};
    std::size_t byte = 0;
    if (address.size() == wordDigits) {
        end.address[10] = end.address[11] = 0xFF;
        byte = 12;
    }
    for (std::size_t first = 0; first < address.size(); first += wordDigits, byte += 4) {
        std::uint32_t word = 0;
        if (!readHex(address.substr(first, wordDigits), word))
            return false;
        std::memcpy(end.address.data() + byte, &word, sizeof word);
    }
    return true;
}

std::optional<TableEntry> readEntry(const std::string& line)
{
    std::istringstream fields(line);
    std::string number, local, remote, state, queues, timer, retransmits, owner, timeout, inode;
    fields >> number >> local >> remote >> state >> queues >> timer >> retransmits >> owner >> timeout >>
        inode;

    TableEntry entry;
    entry.owner = owner;
    if (!fields || !readEnd(local, entry.local) || !readEnd(remote, entry.remote) ||
        !readHex(state, entry.state) ||
        std::from_chars(inode.data(), inode.data() + inode.size(), entry.inode).ec != std::errc())
        return std::nullopt;
    return entry;
}

/// Those of IPv4 and of IPv6. The tables are those of the network that the reading process is in.
std::vector<TableEntry> tcpTable(const Path& processInfo)
{
    std::vector<TableEntry> entries;
    for (const char* table : {"tcp", "tcp6"}) {
        std::ifstream lines(processInfo / "net" / table);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            if (auto entry = readEntry(line))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

} // namespace

std::optional<Account> ownerInKernelTables(const Path& processInfo, const SocketEnd& ours,
                                           const SocketEnd& theirs)
{
    const std::vector<TableEntry> entries = tcpTable(processInfo);
    const auto connection = std::ranges::find_if(
        entries, [&](const TableEntry& entry) { return entry.local == theirs && entry.remote == ours; });
    if (connection == entries.end())
        return std::nullopt;
    if (connection->inode != 0)
        return connection->owner;
    // Until a connection is accepted, the kernel names no owner for it. Once its owner has closed it, that
    // owner is gone.
    const auto listens = [](const TableEntry& entry) { return entry.state == listening && entry.inode != 0; };
    const TableEntry* listener = listenerOf(entries, theirs, listens);
    if ((connection->state == established || connection->state == synReceived) && listener)
        return listener->owner;
    return std::nullopt;
}

Account effectiveUserIn(const Path& status)
{
    // "Uid:" is followed by the real, effective, saved and file system user ids.
    std::ifstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string real;
        std::string effective;
        if (fields >> name >> real >> effective && name == "Uid:" &&
            std::ranges::all_of(effective, [](char digit) { return digit >= '0' && digit <= '9'; }))
            return effective;
    }
    return {};
}

} // namespace qorda::platform
