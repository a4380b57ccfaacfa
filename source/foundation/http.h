#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>

/// The HTTP client. A transfer blocks the thread that asks for it. It speaks http and https only, on
/// redirects too, verifies certificates, and gives up when it cannot connect or nothing arrives for a while;
/// a slow transfer that still moves is never cut off.
namespace qorda::http {

/// Called at start-up, before there is a second thread; further calls do no harm.
bool startNetwork();

struct Proxy {
    QString server; ///< Empty for no proxy at all, not even one that the environment names.
    QString user;
    QString password;
};

/// Applies to the transfers that start afterwards.
void setProxy(const Proxy& proxy);

struct Policy {
    std::chrono::milliseconds stallLimit = std::chrono::seconds(30);
    QString trustedCertificates; ///< A PEM file to trust in place of the system's authorities.
};

/// Applies to the transfers that start afterwards.
void setPolicy(const Policy& policy);

struct Request {
    QString url;
    QString userAgent;    ///< Empty for the program's own.
    qint64 sizeLimit = 0; ///< A longer body fails the transfer. 0: 16 MiB in memory, no limit in a file.
    std::stop_token stop; ///< Cuts the transfer off.
    /// Called as the body arrives, with the bytes so far and the announced length or 0.
    std::function<void(qint64 received, qint64 length)> progress;
};

/// The final answer, after all redirects.
struct Response {
    bool completed = false; ///< A whole answer arrived, whatever its status.
    int status = 0;
    qint64 length = 0;   ///< As announced; 0 when it was not.
    qint64 received = 0; ///< Bytes of the body.
    QByteArray body;     ///< Only from `get`.
    QString error;       ///< Why the transfer did not complete.

    bool succeeded() const { return completed && status >= 200 && status < 300; }
    /// For the log: the status, or why there is no whole answer.
    QString outcome() const { return completed ? "status " + QString::number(status) : error; }
};

Response head(const Request& request);
Response get(const Request& request);

/// Streams the body into `file`, in place of whatever was there. No file is left unless it completes.
Response getToFile(const Request& request, const QString& file);

} // namespace qorda::http
