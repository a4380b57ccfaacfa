/*
 * Answers HTTP or HTTPS requests inside the test process from a table of handlers that can change
 * while it runs. One catch-all route leads to `dispatch`, which records the request and looks up
 * the handler by path; `serve`, `redirect` and the partial bodies just store different handlers
 * through `route`. The server's threads and the test share the routes and the recorded requests,
 * so one mutex guards both.
 */
#include "support/web_server.h"

#include <QTcpServer>

namespace qorda::test {

WebServer::WebServer() : WebServer(std::make_unique<httplib::Server>(), "http") {}

WebServer::WebServer(const QString& certificateFile, const QString& keyFile)
    : WebServer(std::make_unique<httplib::SSLServer>(qPrintable(certificateFile), qPrintable(keyFile)),
                "https")
{
}

WebServer::WebServer(std::unique_ptr<httplib::Server> server, const QString& scheme)
    : m_server(std::move(server))
{
    m_server->Get(".*", [this](const auto& request, auto& response) { dispatch(request, response); });
    // By default the library lets several servers share a port, and tests run side by side.
    m_server->set_socket_options([](socket_t) {});
    // Binding comes before the thread starts, so the port is known and `url` works once the
    // constructor returns.
    m_address = scheme + "://127.0.0.1:" + QString::number(m_server->bind_to_any_port("127.0.0.1"));
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Without this wait, a destructor that follows at once could call `stop` before the loop runs,
    // and `join` might not return.
    while (!m_server->is_running())
        std::this_thread::yield();
}

WebServer::~WebServer()
{
    // A body still held back would keep a server thread waiting, and `join` with it.
    release();
    m_server->stop();
    m_thread.join();
}

void WebServer::dispatch(const httplib::Request& request, httplib::Response& response)
{
    Handler handler = [](const auto&, auto& missing) { missing.status = 404; };
    {
        const std::scoped_lock lock(m_mutex);
        m_requests.push_back(request);
        if (const auto found = m_routes.find(request.path); found != m_routes.end())
            handler = found->second;
    }
    // Called on a copy and outside the lock, so a slow handler blocks neither `route` nor
    // `requests`.
    handler(request, response);
}

void WebServer::route(const QString& path, Handler handler)
{
    const std::scoped_lock lock(m_mutex);
    m_routes[path.toStdString()] = std::move(handler);
}

void WebServer::serve(const QString& path, const QByteArray& body, int status)
{
    route(path, [content = body.toStdString(), status](const auto&, auto& response) {
        response.status = status;
        response.set_content(content, "application/octet-stream");
    });
}

void WebServer::redirect(const QString& path, const QString& location)
{
    route(path, [target = location.toStdString()](const auto&, auto& response) {
        response.set_redirect(target);
        response.set_content("moved", "text/plain");
    });
}

void WebServer::serveInHalves(const QString& path, const QByteArray& body, const std::function<bool()>& goOn)
{
    const auto provider = [content = body.toStdString(), goOn](size_t offset, size_t left,
                                                               httplib::DataSink& sink) {
        // The first call sends the larger half: of 5 bytes 3 go out now and 2 on the next call, at
        // offset 3. A single byte goes out whole, without asking `goOn`.
        if (offset == 0)
            return sink.write(content.data(), (left + 1) / 2);
        return goOn() && sink.write(content.data() + offset, left);
    };
    route(path, [provider, size = static_cast<size_t>(body.size())](const auto&, auto& response) {
        response.set_content_provider(size, "application/octet-stream", provider);
    });
}

void WebServer::serveCutOff(const QString& path, const QByteArray& body)
{
    serveInHalves(path, body, [] { return false; });
}

void WebServer::serveHeldBack(const QString& path, const QByteArray& body)
{
    serveInHalves(path, body, [this] { return m_released.waitUntilSet(); });
}

void WebServer::release()
{
    m_released.set();
}

QString WebServer::url(const QString& path) const
{
    return m_address + path;
}

std::vector<httplib::Request> WebServer::requests(const QString& path) const
{
    const std::scoped_lock lock(m_mutex);
    std::vector<httplib::Request> found;
    // HEAD requests are recorded too, but are left out here.
    std::ranges::copy_if(m_requests, std::back_inserter(found), [&](const httplib::Request& request) {
        return request.method == "GET" && request.path == path.toStdString();
    });
    return found;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace qorda::test
