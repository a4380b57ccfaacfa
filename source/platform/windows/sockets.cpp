#include "platform/sockets.h"

#include "platform/kernel_sockets.h"
#include "platform/socket_tables.h"
#include "platform/windows/win32.h"

#include <iphlpapi.h>
#include <sddl.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qorda::platform {
namespace {

struct TableEntry {
    SocketEnd local;
    SocketEnd remote;
    DWORD state = 0;
    DWORD process = 0; ///< 0 for a socket that no process holds.
};

/// The table gives a port in the network's byte order, in the low half of a number.
std::uint16_t portOf(DWORD port)
{
    return ::ntohs(static_cast<u_short>(port));
}

SocketEnd ipv4End(DWORD address, DWORD port)
{
    SocketEnd end{.port = portOf(port)};
    end.address[10] = end.address[11] = 0xFF;
    std::memcpy(end.address.data() + 12, &address, sizeof address);
    return end;
}

SocketEnd ipv6End(const UCHAR (&address)[16], DWORD port)
{
    SocketEnd end{.port = portOf(port)};
    std::copy(std::begin(address), std::end(address), end.address.begin());
    return end;
}

/// The rows of one of the system's tables, or none.
template <class Table>
std::unique_ptr<Table, decltype(&std::free)> tableOf(ULONG family)
{
    ULONG size = 0;
    std::unique_ptr<Table, decltype(&std::free)> table(nullptr, &std::free);
    // The table may grow between the two calls.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD result =
            ::GetExtendedTcpTable(table.get(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
        if (result == NO_ERROR)
            return table;
        if (result != ERROR_INSUFFICIENT_BUFFER)
            break;
        table.reset(static_cast<Table*>(std::malloc(size)));
        if (!table)
            break;
    }
    return {nullptr, &std::free};
}

std::vector<TableEntry> tcpTable()
{
    std::vector<TableEntry> entries;
    if (const auto table = tableOf<MIB_TCPTABLE_OWNER_PID>(AF_INET)) {
        for (const MIB_TCPROW_OWNER_PID& row : std::span(table->table, table->dwNumEntries))
            entries.push_back({ipv4End(row.dwLocalAddr, row.dwLocalPort),
                               ipv4End(row.dwRemoteAddr, row.dwRemotePort), row.dwState, row.dwOwningPid});
    }
    if (const auto table = tableOf<MIB_TCP6TABLE_OWNER_PID>(AF_INET6)) {
        for (const MIB_TCP6ROW_OWNER_PID& row : std::span(table->table, table->dwNumEntries))
            entries.push_back({ipv6End(row.ucLocalAddr, row.dwLocalPort),
                               ipv6End(row.ucRemoteAddr, row.dwRemotePort), row.dwState, row.dwOwningPid});
    }
    return entries;
}

/// Wine runs Windows programs as Unix processes. Each Unix user has prefixes of his own, and all of them give
/// their user the same security identifier, so there the boundary between users is that of the Unix users.
/// Its table of sockets does not tell them apart either: Wine's server holds its programs' sockets and hands
/// them to a process only while it uses one, so the owning process comes and goes.
bool isUnderWine()
{
    // Only Wine's own system library has this.
    static const bool underWine = [] {
        const HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
        return system && ::GetProcAddress(system, "wine_get_version");
    }();
    return underWine;
}

/// Under Wine, the Unix system's own process information, through the drive where Wine maps the root of the
/// Unix file system. A prefix can take that drive away; then nothing can be read there, no owner is known,
/// and strings are handed neither way. The Windows answers would be wrong under Wine, so there is no falling
/// back on them.
const wchar_t* const unixProcessInfo = L"Z:\\proc";

std::optional<Account> accountOf(HANDLE process)
{
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &opened))
        return std::nullopt;
    const Handle token(opened);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    wchar_t* text = nullptr;
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size) ||
        !::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text))
        return std::nullopt;
    Account account = toUtf8(text);
    ::LocalFree(text);
    return account;
}

} // namespace

Account currentAccount()
{
    // Wine's server opens the files of its programs, so "self" is the server there, not this process. The
    // server takes no other Unix user's programs and runs as theirs, and it makes their sockets too: its user
    // is the one whom the kernel names for them.
    if (isUnderWine())
        return effectiveUserIn(Path(unixProcessInfo) / L"self" / L"status");
    return accountOf(::GetCurrentProcess()).value_or(Account());
}

std::optional<Account> ownerOfFarEnd(const SocketEnd& ours, const SocketEnd& theirs)
{
    // Wine's server makes the sockets of its programs, as the Unix user that they run as.
    if (isUnderWine())
        return ownerInKernelTables(unixProcessInfo, ours, theirs);

    const std::vector<TableEntry> entries = tcpTable();
    const auto connection = std::ranges::find_if(
        entries, [&](const TableEntry& entry) { return entry.local == theirs && entry.remote == ours; });
    if (connection == entries.end())
        return std::nullopt;
    DWORD owner = connection->process;
    // A connection that waits to be accepted may have no process yet.
    const auto listens = [](const TableEntry& entry) { return entry.state == MIB_TCP_STATE_LISTEN; };
    if (const TableEntry* listener = listenerOf(entries, theirs, listens);
        owner == 0 && connection->state == MIB_TCP_STATE_ESTAB && listener)
        owner = listener->process;
    if (owner == 0)
        return std::nullopt;

    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner));
    return process ? accountOf(process.get()) : std::nullopt;
}

bool finishSending(std::intptr_t socket)
{
    return ::shutdown(static_cast<SOCKET>(socket), SD_SEND) == 0;
}

} // namespace qorda::platform
