#pragma once

#include "platform/files.h"
#include "platform/sockets.h"

/// What the tests that run on both systems need done differently on each.
namespace qorda::platform::host {

extern const char* const homeVariable;
extern const char* const sevenZipName;

/// This process's arguments in UTF-8, without the program's name.
std::vector<std::string> arguments(int count, char** values);

/// None takes the variable away.
void setVariable(const std::string& name, const std::optional<std::string>& value);

/// Makes a file or folder as hard to delete as its owner can: read-only and hidden, or mode 000.
void protect(const Path& path);

/// A folder on another volume than the temporary folder; empty when none is known.
Path otherVolume();

/// To be called by a thread that is about to overflow its stack.
void prepareOverflow();

/// Whether this process has open files beyond the standard streams, or blocked signals. Only Linux tells.
bool hasInheritedAnything();

/// A TCP connection of this process on 127.0.0.1, made with the system's own calls. It starts out connected
/// and not yet accepted.
class LoopbackConnection {
public:
    LoopbackConnection();
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;
    ~LoopbackConnection();

    SocketEnd client() const { return m_clientEnd; }
    SocketEnd server() const { return m_serverEnd; }
    std::intptr_t clientSocket() const { return m_client; }

    void accept();
    /// Whether the accepted socket finds the end of what the client sends.
    bool serverReadsToTheEnd();
    void closeClient();

private:
    std::intptr_t m_listener = -1;
    std::intptr_t m_client = -1;
    std::intptr_t m_accepted = -1;
    SocketEnd m_clientEnd;
    SocketEnd m_serverEnd;
};

} // namespace qorda::platform::host
