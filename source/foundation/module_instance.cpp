#include "foundation/module_instance.h"

#include "foundation/module_debugger.h"
#include "foundation/threads.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <list>
#include <memory>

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
            socket->setReadBufferSize(longestMessage);
            clients.push_back({std::unique_ptr<QTcpSocket>(socket)});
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

    socket.write(text.toUtf8());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(sendTimeoutMs))
            return false;
    }
    return true;
}

void stop()
{
    stopSource.request_stop();
    if (serverEnded.valid())
        serverEnded.wait();
}

} // namespace qorda::instance
