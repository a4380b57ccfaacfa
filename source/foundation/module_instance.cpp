#include "foundation/module_instance.h"

#include "foundation/module_debugger.h"
#include "foundation/threads.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <future>
#include <list>
#include <memory>
#include <mutex>

namespace qorda::instance {
namespace {

using namespace std::chrono_literals;
using Callback = std::function<void(const QString&)>;

constexpr int sendTimeoutMs = 1000;
constexpr int idlePollMs = 2000;
constexpr int busyPollMs = 5;
constexpr auto longestMessageTime = 5s;
constexpr qint64 longestMessage = qint64{64} * 1024;
constexpr std::size_t mostClients = 64;

quint16 serverPort = 0;
std::stop_source stopSource;
std::future<void> serverEnded;
/// Set before the server thread starts, and only read after that.
OwnerLookup ownerLookup = platform::ownerOfFarEnd;

struct Client {
    std::unique_ptr<QTcpSocket> socket;
    QDeadlineTimer deadline{longestMessageTime};
    QByteArray message;
};

bool connectToServer(QTcpSocket& socket)
{
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, serverPort);
    return socket.waitForConnected(sendTimeoutMs);
}

platform::SocketEnd endOf(const QHostAddress& address, quint16 port)
{
    // An IPv4 address comes mapped, as the platform holds it.
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    platform::SocketEnd end{.port = port};
    std::copy(std::begin(bytes.c), std::end(bytes.c), end.address.begin());
    return end;
}

/// Whether the other end of the connection is a socket of this process's account. Another user's program
/// must neither hand us arguments nor be handed ours, such as the player's links.
bool isOurs(const QTcpSocket& socket)
{
    const auto owner = ownerLookup(endOf(socket.localAddress(), socket.localPort()),
                                   endOf(socket.peerAddress(), socket.peerPort()));
    return owner && !owner->empty() && *owner == platform::currentAccount();
}

/// Takes what has arrived, without waiting. True when there is nothing more to expect from the client.
bool serve(Client& client, const Callback& callback)
{
    while (client.message.size() <= longestMessage && client.socket->waitForReadyRead(0))
        client.message += client.socket->readAll();

    const bool closed = client.socket->state() != QAbstractSocket::ConnectedState;
    if (client.message.size() > longestMessage || (!closed && client.deadline.hasExpired())) {
        debugger::add("instance::serverThread() - WARNING: dropped a message that does not end");
        return true;
    }
    if (closed && !client.message.isEmpty())
        callback(QString::fromUtf8(client.message));
    return closed;
}

/// Once a run: another account can connect as often as it likes.
void refuse()
{
    static std::once_flag logged;
    std::call_once(logged, [] {
        debugger::add("instance::serverThread() - WARNING: refused a connection of another user");
    });
}

/// Ends the server's wait with a connection that says nothing.
void wakeServer()
{
    QTcpSocket socket;
    connectToServer(socket);
}

/// All clients are read side by side, so a silent one blocks nobody. A sender closes one connection before
/// it opens the next, so serving them oldest first keeps its strings in order.
void serverThread(QTcpServer& server, const Callback& callback, const std::stop_token& stop)
{
    const std::stop_callback wakeOnStop(stop, wakeServer);
    std::list<Client> clients;
    while (!stop.stop_requested()) {
        server.waitForNewConnection(clients.empty() ? idlePollMs : busyPollMs);
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            std::unique_ptr<QTcpSocket> client(socket);
            if (!isOurs(*client)) {
                refuse();
                continue;
            }
            client->setReadBufferSize(longestMessage);
            clients.push_back({std::move(client)});
        }
        clients.remove_if([&](Client& client) { return serve(client, callback); });
        while (clients.size() > mostClients)
            clients.pop_front();
    }
}

} // namespace

bool create(quint16 port, Callback callback)
{
    serverPort = port;
    stopSource = {};

    struct Promises {
        std::promise<bool> listening;
        std::promise<void> ended;
    };
    const auto promises = std::make_shared<Promises>();
    std::future<bool> listening = promises->listening.get_future();
    serverEnded = promises->ended.get_future();

    const bool started = threads::start([=, callback = std::move(callback), stop = stopSource.get_token()] {
        QTcpServer server;
        server.setProxy(QNetworkProxy::NoProxy);
        promises->listening.set_value(server.listen(QHostAddress::LocalHost, port));
        if (server.isListening())
            serverThread(server, callback, stop);
        server.close();
        promises->ended.set_value();
    });
    return started && listening.get();
}

bool sendString(const QString& text)
{
    if (text.isEmpty())
        return false;

    QTcpSocket socket;
    if (!connectToServer(socket))
        return false;
    if (!isOurs(socket)) {
        debugger::add("instance::sendString() - WARNING: the port is another user's");
        return false;
    }

    socket.write(text.toUtf8());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(sendTimeoutMs))
            return false;
    }
    // The server looks at whose the socket is, so it is held until the server has read to the end.
    if (platform::finishSending(socket.socketDescriptor()))
        socket.waitForDisconnected(sendTimeoutMs);
    return true;
}

void setOwnerLookup(OwnerLookup lookup)
{
    ownerLookup = std::move(lookup);
}

void stop()
{
    stopSource.request_stop();
    if (serverEnded.valid())
        serverEnded.wait();
}

} // namespace qorda::instance
