#pragma once

#include "foundation/threads.h"

#include <QByteArray>
#include <QString>

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace qorda::test {

/// A real server on a free loopback port. Routes may change while it runs; any other path is a 404.
class WebServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    WebServer();
    /// Speaks TLS.
    WebServer(const QString& certificateFile, const QString& keyFile);
    ~WebServer();

    /// The handler answers GET and HEAD, on a thread of the server.
    void route(const QString& path, Handler handler);
    void serve(const QString& path, const QByteArray& body, int status = 200);
    void redirect(const QString& path, const QString& location);
    /// Announces the whole body, sends half of it and closes the connection.
    void serveCutOff(const QString& path, const QByteArray& body);
    /// Sends half of the body, and the rest after `release`.
    void serveHeldBack(const QString& path, const QByteArray& body);
    void release();

    QString url(const QString& path = {}) const;

    /// The GET requests for a path so far.
    std::vector<httplib::Request> requests(const QString& path) const;

private:
    WebServer(std::unique_ptr<httplib::Server> server, const QString& scheme);
    void dispatch(const httplib::Request& request, httplib::Response& response);
    void serveInHalves(const QString& path, const QByteArray& body, const std::function<bool()>& goOn);

    std::unique_ptr<httplib::Server> m_server;
    QString m_address;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_routes;
    std::vector<httplib::Request> m_requests;
    threads::Flag m_released;
    std::thread m_thread;
};

/// A loopback port on which nothing listens at the moment.
quint16 freePort();

} // namespace qorda::test
