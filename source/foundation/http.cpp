#include "foundation/http.h"

#include "foundation/files.h"
#include "foundation/module_main.h"
#include "platform/system.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace qorda::http {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* protocols = "http,https";
constexpr long mostRedirects = 10;
constexpr long receiveBufferSize = 256L * 1024;
constexpr qint64 defaultMemoryLimit = qint64{16} * 1024 * 1024;

struct Configuration {
    Proxy proxy;
    Policy policy;
};

std::mutex configurationMutex;
Configuration configuration;

Configuration currentConfiguration()
{
    const std::scoped_lock lock(configurationMutex);
    return configuration;
}

class Transfer {
public:
    /// Takes the next piece of the body; false fails the transfer. Null asks for the headers only.
    using Sink = std::function<bool(QByteArrayView)>;

    Transfer(const Request& request, qint64 sizeLimit, Sink sink)
        : m_request(request), m_sizeLimit(sizeLimit), m_sink(std::move(sink))
    {
    }

    Response run()
    {
        // A NUL would end the address early.
        if (!m_curl || m_request.url.contains(QChar::Null))
            return {.error = "the transfer could not be started"};

        describeRequest();
        restrictConnection();
        connectCallbacks();
        const CURLcode result = curl_easy_perform(m_curl.get());

        long status = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status);
        return {.completed = result == CURLE_OK,
                .status = static_cast<int>(status),
                .length = announcedLength(),
                .received = m_received,
                .error = result == CURLE_OK ? "" : (m_failure ? m_failure : curl_easy_strerror(result))};
    }

private:
    void set(CURLoption option, auto value) { curl_easy_setopt(m_curl.get(), option, value); }
    void set(CURLoption option, const QString& text) { set(option, text.toUtf8().constData()); }

    void describeRequest()
    {
        // Indexes name files with blanks in them, which libcurl refuses in an address.
        set(CURLOPT_URL, m_request.url.trimmed().replace(u' ', "%20"));
        set(CURLOPT_USERAGENT, m_request.userAgent.isEmpty() ? main::userAgent : m_request.userAgent);
        set(CURLOPT_NOBODY, m_sink ? 0L : 1L);
        set(CURLOPT_BUFFERSIZE, receiveBufferSize);
        set(CURLOPT_NOSIGNAL, 1L);
    }

    void restrictConnection()
    {
        set(CURLOPT_PROTOCOLS_STR, protocols);
        set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, mostRedirects);

        const auto& [proxy, policy] = m_configuration;
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(policy.stallLimit.count()));
        if (policy.trustedCertificates.isEmpty())
            set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
        else
            set(CURLOPT_CAINFO, policy.trustedCertificates);

        // Both are set even when empty, or libcurl would take them from the environment.
        set(CURLOPT_PROXY, proxy.server);
        set(CURLOPT_NOPROXY, "");
        if (!proxy.user.isEmpty()) {
            set(CURLOPT_PROXYUSERNAME, proxy.user);
            set(CURLOPT_PROXYPASSWORD, proxy.password);
        }
    }

    void connectCallbacks()
    {
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_WRITEFUNCTION, &onBody);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_HEADERFUNCTION, &onHeader);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_XFERINFOFUNCTION, &onTick);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_SOCKOPTFUNCTION, &onSocket);
    }

    qint64 announcedLength() const
    {
        curl_off_t length = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return std::max<qint64>(length, 0);
    }

    bool take(QByteArrayView piece)
    {
        m_lastArrival = Clock::now();
        m_received += piece.size();
        if (m_sizeLimit > 0 && m_received > m_sizeLimit) {
            m_failure = "the answer is too large";
            return false;
        }
        if (m_sink && !m_sink(piece))
            return false;
        if (m_request.progress)
            m_request.progress(m_received, announcedLength());
        return true;
    }

    bool shouldGoOn()
    {
        if (m_request.stop.stop_requested())
            m_failure = "the transfer was stopped";
        else if (Clock::now() - m_lastArrival > m_configuration.policy.stallLimit)
            m_failure = "the server does not answer";
        return m_failure == nullptr;
    }

    static std::size_t onBody(char* data, std::size_t /*one*/, std::size_t size, void* transfer)
    {
        return static_cast<Transfer*>(transfer)->take({data, static_cast<qsizetype>(size)}) ? size : 0;
    }

    static std::size_t onHeader(char* /*data*/, std::size_t /*one*/, std::size_t size, void* transfer)
    {
        static_cast<Transfer*>(transfer)->m_lastArrival = Clock::now();
        return size;
    }

    static int onTick(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(transfer)->shouldGoOn() ? 0 : 1;
    }

    static int onSocket(void* /*data*/, curl_socket_t socket, curlsocktype /*purpose*/)
    {
        platform::keepFromChildren(static_cast<std::intptr_t>(socket));
        return CURL_SOCKOPT_OK;
    }

    const Request& m_request;
    const qint64 m_sizeLimit;
    const Sink m_sink;
    const Configuration m_configuration = currentConfiguration();
    qint64 m_received = 0;
    Clock::time_point m_lastArrival = Clock::now();
    const char* m_failure = nullptr;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_curl{curl_easy_init(), curl_easy_cleanup};
};

} // namespace

bool startNetwork()
{
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void setProxy(const Proxy& proxy)
{
    const std::scoped_lock lock(configurationMutex);
    configuration.proxy = proxy;
}

void setPolicy(const Policy& policy)
{
    const std::scoped_lock lock(configurationMutex);
    configuration.policy = policy;
}

Response head(const Request& request)
{
    return Transfer(request, 0, nullptr).run();
}

Response get(const Request& request)
{
    QByteArray body;
    const qint64 sizeLimit = request.sizeLimit > 0 ? request.sizeLimit : defaultMemoryLimit;
    const auto append = [&](QByteArrayView piece) {
        body += piece;
        return true;
    };
    Response response = Transfer(request, sizeLimit, append).run();
    if (response.completed)
        response.body = std::move(body);
    return response;
}

Response getToFile(const Request& request, const QString& file)
{
    // A new file is never a link that somebody left there.
    files::remove(file);
    QFile target(file);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return {.error = target.errorString()};

    const auto write = [&](QByteArrayView piece) {
        return target.write(piece.data(), piece.size()) == piece.size();
    };
    Response response = Transfer(request, request.sizeLimit, write).run();
    target.close();
    if (!response.completed)
        files::remove(file);
    return response;
}

} // namespace qorda::http
