/*
 * Gives the tests their Linux means of arranging and observing things outside the code under test:
 * environment variables, locked folders, a second volume, inherited state and a TCP connection
 * within one process. `LoopbackConnection` connects its client while being constructed; `accept`
 * must be called before the server side can read.
 */
#include "host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <utility>

namespace qorda::platform::host {

const char* const homeVariable = "HOME";
const char* const sevenZipName = "7z";

// Leaves out the program name, so `count` must be at least 1; a count of 1 gives an empty list.
std::vector<std::string> arguments(int count, char** values)
{
    return {values + 1, values + count};
}

// No value removes the variable, which is different from setting it to an empty text.
void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

void protect(const Path& path)
{
    permissions(path, std::filesystem::perms::none);
}

Path otherVolume()
{
    // This is usually a file system in memory. Differing device numbers prove that it is another
    // volume than the temporary folder; otherwise the path is empty and callers skip their check.
    const Path memory = "/dev/shm";
    struct stat here {};
    struct stat there {};
    ::stat(std::filesystem::temp_directory_path().c_str(), &here);
    return ::stat(memory.c_str(), &there) == 0 && there.st_dev != here.st_dev ? memory : Path();
}

void prepareOverflow() {}

bool hasInheritedAnything()
{
    // `F_GETFD` fails for a number that is not open, so any success from 3 to 255 means an open
    // descriptor beyond the standard three.
    for (int descriptor = STDERR_FILENO + 1; descriptor < 256; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0)
            return true;
    }
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    // The mask of blocked signals survives `exec`, so a signal blocked by the parent would still
    // be blocked here.
    return ::sigisemptyset(&blocked) == 0;
}

namespace {

SocketEnd endOf(int socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    SocketEnd end{.port = ntohs(address.sin_port)};
    end.address[10] = end.address[11] = 0xFF;
    std::memcpy(end.address.data() + 12, &address.sin_addr, 4);
    return end;
}

} // namespace

LoopbackConnection::LoopbackConnection()
{
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ::bind(static_cast<int>(m_listener), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(static_cast<int>(m_listener), 1);
    // Port 0 let the system choose, so the real port is known only after binding. The client needs
    // it to connect, which succeeds before `accept` because the listener queues the connection.
    m_serverEnd = endOf(static_cast<int>(m_listener));

    address.sin_port = htons(m_serverEnd.port);
    m_client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(static_cast<int>(m_client), reinterpret_cast<sockaddr*>(&address), sizeof address);
    m_clientEnd = endOf(static_cast<int>(m_client));
}

LoopbackConnection::~LoopbackConnection()
{
    for (const std::intptr_t socket : {m_listener, m_client, m_accepted}) {
        if (socket >= 0)
            ::close(static_cast<int>(socket));
    }
}

void LoopbackConnection::accept()
{
    m_accepted = ::accept(static_cast<int>(m_listener), nullptr, nullptr);
}

bool LoopbackConnection::serverReadsToTheEnd()
{
    char byte = 0;
    // Waits for data. Only an orderly end from the client gives 0; a byte gives 1 and an error -1.
    return ::recv(static_cast<int>(m_accepted), &byte, 1, 0) == 0;
}

void LoopbackConnection::closeClient()
{
    ::close(static_cast<int>(std::exchange(m_client, -1)));
}

} // namespace qorda::platform::host
