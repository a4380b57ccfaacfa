/*
 * Gives the tests what they need from Windows itself: arguments, environment variables, protected
 * files, a stack about to overflow and a loopback connection. The connection keeps its sockets as
 * signed numbers, where a negative one stands for none. Its constructor connects the client;
 * accept() must come before serverReadsToTheEnd(), which waits until the client sends or closes.
 */
#include "host.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

#include <cstring>
#include <utility>

namespace qorda::platform::host {

const char* const homeVariable = "USERPROFILE";
const char* const sevenZipName = "7z.exe";

std::vector<std::string> arguments(int, char**)
{
    int count = 0;
    // The wide command line keeps characters that the code page of argv may lack. The array and
    // its strings are one block, so a single LocalFree() releases them.
    wchar_t** values = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int index = 1; index < count; ++index)
        result.push_back(toUtf8(values[index]));
    ::LocalFree(values);
    return result;
}

void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    ::SetEnvironmentVariableW(toWide(name).c_str(), value ? toWide(*value).c_str() : nullptr);
}

void protect(const Path& path)
{
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

Path otherVolume()
{
    // _wgetenv() reads the C runtime's own copy of the environment, which setVariable() does not
    // change, so this variable must be set before the program starts.
    const wchar_t* folder = ::_wgetenv(L"QORDA_TEST_OTHER_VOLUME");
    return folder ? folder : L"";
}

void prepareOverflow()
{
    // Windows moves a guard page down the stack, and raises the overflow when that meets the reserve. So does
    // Wine, but it starts with the page at the very end, past the reserve.
    constexpr std::size_t belowWhatIsInUse = std::size_t{256} * 1024;
    // VirtualProtect() fails without a place for the old protection. The size 1 covers the whole
    // page that holds the address.
    DWORD previous = 0;
    ::VirtualProtect(static_cast<char*>(__builtin_frame_address(0)) - belowWhatIsInUse, 1,
                     PAGE_READWRITE | PAGE_GUARD, &previous);
}

bool hasInheritedAnything()
{
    return false;
}

namespace {

SocketEnd endOf(SOCKET socket)
{
    sockaddr_in address{};
    int size = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    SocketEnd end{.port = ::ntohs(address.sin_port)};
    // The IPv4 address takes its mapped IPv6 form: two bytes of 0xFF, then 127, 0, 0, 1 at 12 to
    // 15, already in network order.
    end.address[10] = end.address[11] = 0xFF;
    std::memcpy(end.address.data() + 12, &address.sin_addr, 4);
    return end;
}

SOCKET socketOf(std::intptr_t socket)
{
    return static_cast<SOCKET>(socket);
}

} // namespace

LoopbackConnection::LoopbackConnection()
{
    WSADATA version{};
    ::WSAStartup(MAKEWORD(2, 2), &version);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    m_listener = static_cast<std::intptr_t>(::socket(AF_INET, SOCK_STREAM, 0));
    ::bind(socketOf(m_listener), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socketOf(m_listener), 1);
    // Port 0 lets bind() choose a free port, which endOf() reads back for the client.
    m_serverEnd = endOf(socketOf(m_listener));

    address.sin_port = ::htons(m_serverEnd.port);
    // The backlog takes the connection before accept() is called, so one thread can serve both
    // ends.
    m_client = static_cast<std::intptr_t>(::socket(AF_INET, SOCK_STREAM, 0));
    ::connect(socketOf(m_client), reinterpret_cast<sockaddr*>(&address), sizeof address);
    m_clientEnd = endOf(socketOf(m_client));
}

LoopbackConnection::~LoopbackConnection()
{
    for (const std::intptr_t socket : {m_listener, m_client, m_accepted}) {
        if (socket >= 0)
            ::closesocket(socketOf(socket));
    }
    ::WSACleanup();
}

void LoopbackConnection::accept()
{
    m_accepted = static_cast<std::intptr_t>(::accept(socketOf(m_listener), nullptr, nullptr));
}

bool LoopbackConnection::serverReadsToTheEnd()
{
    char byte = 0;
    // Zero means that the client closed in order; a byte gives 1 and an error -1, both false.
    return ::recv(socketOf(m_accepted), &byte, 1, 0) == 0;
}

// Sets m_client to -1, so the destructor does not close a number that may belong to another socket
// by then.
void LoopbackConnection::closeClient()
{
    ::closesocket(socketOf(std::exchange(m_client, -1)));
}

} // namespace qorda::platform::host
