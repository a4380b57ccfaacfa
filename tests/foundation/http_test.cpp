/*
 * Runs the HTTP client against small servers on the local machine and checks both what it returns
 * and what the servers received. Each test sets up its routes, and where needed a policy or proxy
 * settings, before it fetches, since these decide how the fetch behaves. A response tells apart an
 * exchange that completed, whatever its status, from one that succeeded. The openssl and tinyproxy
 * programs supply a certificate and a real proxy.
 */
#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/module_aes.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "support/sandbox.h"
#include "support/web_server.h"

#include <QProcess>

/// Begins a test that starts a program of Linux's own, which a Windows process does not find.
#ifdef _WIN32
#define QORDA_REQUIRE_LINUX_PROGRAM(name)                                                                    \
    GTEST_SKIP() << "Only Linux has the " name " program that the test starts"
#else
// The Windows form returns from the function it stands in, so the macro belongs in the test body
// itself, ahead of the program's first use.
#define QORDA_REQUIRE_LINUX_PROGRAM(name) static_cast<void>(name)
#endif

namespace qorda::test {
namespace {

using namespace std::chrono_literals;

class Http : public Sandbox {
protected:
    Http() { server.serve("/page", "hello"); }

    WebServer server;
};

TEST_F(Http, ReportsTheFinalAnswerBehindRedirectsAndSendsTheUserAgent)
{
    server.serve("/my mod.zip", "the whole archive");
    server.redirect("/old", "/my%20mod.zip");
    server.redirect("/lost", "/nowhere");

    // Status and length must be those of the page behind the redirect: 17 bytes, the size of its
    // text.
    const http::Response headers = http::head({server.url("/old")});
    EXPECT_EQ(headers.status, 200);
    EXPECT_EQ(headers.length, 17);
    EXPECT_EQ(http::head({server.url("/lost")}).status, 404);

    EXPECT_TRUE(http::getToFile({server.url("/old")}, "archive").succeeded());
    EXPECT_EQ(readFile("archive"), "the whole archive");
    // The address has a bare space here, which the client must escape itself, while the redirect
    // above sends it escaped already.
    EXPECT_EQ(http::get({server.url("/my mod.zip"), "Other/1.0"}).body, "the whole archive");

    const auto requests = server.requests("/my mod.zip");
    // Three calls end at this page, but the two that fetch its body are the ones expected here, in
    // the order they were made.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_THAT(requests[0].get_header_value("User-Agent"),
                MatchesPattern(std::string(R"(QORDA v1\.0\.39 b2410 Win \{[0-9a-f]{32}\})")));
    EXPECT_EQ(requests[1].get_header_value("User-Agent"), "Other/1.0");
}

TEST_F(Http, FailsAndLeavesNoFileWhenNoWholeAnswerComesFromTheWeb)
{
    http::setPolicy({.stallLimit = 1s});
    writeFile(root + "secret", "secret");
    server.redirect("/to-file", "file://" + root + "secret");
    server.redirect("/loop", "/loop");
    server.serveCutOff("/cut-off", "0123456789");
    server.serveHeldBack("/stalled", "0123456789");
    server.serve("/large", QByteArray(2000, 'x'));

    // In turn: a scheme other than the web's, given directly and by a redirect, endless redirects,
    // a body that breaks off, one that stalls beyond a second, 2,000 bytes against a limit of
    // 1,000, a port where no server is expected, and no address at all.
    for (const QString& url :
         {"file://" + root + "secret", server.url("/to-file"), server.url("/loop"), server.url("/cut-off"),
          server.url("/stalled"), server.url("/large"), QString("http://127.0.0.1:1/"), QString()}) {
        const http::Response response = http::getToFile({.url = url, .sizeLimit = 1000}, "answer");
        EXPECT_FALSE(response.completed) << url.toStdString();
        EXPECT_FALSE(response.error.isEmpty());
        // The file name is the same in each round, so a remnant of one failure would also spoil
        // the next check.
        EXPECT_FALSE(files::exists("answer"));
    }
}

TEST_F(Http, BoundsAnAnswerThatIsKeptInMemory)
{
    // No limit is passed, so the client's own bound for answers in memory has to stop these 17
    // MiB.
    server.serve("/huge", QByteArray(17L * 1024 * 1024, 'x'));
    EXPECT_FALSE(http::get({server.url("/huge")}).completed);
}

TEST_F(Http, LetsASlowTransferFinishAsLongAsItMoves)
{
    http::setPolicy({.stallLimit = 2s});
    // Thirty single bytes at 100 ms each take at least 3 seconds, longer than the limit of 2. The
    // transfer passes only if the limit counts time without progress and not the whole duration.
    server.route("/slow", [](const auto&, auto& response) {
        response.set_content_provider(30, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(100ms);
            return sink.write("x", 1);
        });
    });
    EXPECT_EQ(http::get({server.url("/slow")}).body, QByteArray(30, 'x'));
}

TEST_F(Http, TrustsOnlyACertificateThatItCanVerify)
{
    QORDA_REQUIRE_LINUX_PROGRAM("openssl");
    run("openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj",
         "/CN=test", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", "key.pem", "-out", "cert.pem"});
    WebServer secure("cert.pem", "key.pem");
    secure.serve("/page", "private");

    EXPECT_FALSE(http::get({secure.url("/page")}).completed);

    http::setPolicy({.trustedCertificates = "cert.pem"});
    EXPECT_EQ(http::get({secure.url("/page")}).body, "private");
    EXPECT_FALSE(http::get({secure.url("/page").replace("127.0.0.1", "localhost")}).completed);
}

TEST_F(Http, GoesThroughTheProxyOfTheSettingsAndNeverThatOfTheEnvironment)
{
    QORDA_REQUIRE_LINUX_PROGRAM("tinyproxy");
    const quint16 port = freePort();
    const QString address = "127.0.0.1:" + QString::number(port);
    writeFile("proxy.conf", "Listen 127.0.0.1\nPort " + QByteArray::number(port) +
                                "\nTimeout 60\nMaxClients 10\nBasicAuth ann s3cretWord\n");
    QProcess proxy;
    proxy.start("tinyproxy", {"-d", "-c", "proxy.conf"});
    // Any completed answer will do, even a refusal, as it shows that the proxy is listening.
    ASSERT_TRUE(waitUntil([&] { return http::head({"http://" + address}).completed; }));

    // Two traps: a client that heeded no_proxy would go past the proxy, and one that heeded
    // http_proxy would end at a dead port.
    qputenv("http_proxy", "http://127.0.0.1:1");
    qputenv("no_proxy", "*");
    // Settings take effect through initProxy, so they are all stored before it runs, with the
    // password enciphered as it expects.
    const auto fetchWith = [&](int enabled, const QString& password) {
        settings::setInteger("proxy", "enabled", enabled);
        settings::setString("proxy", "server", address);
        settings::setString("proxy", "user", "ann");
        settings::setString("proxy", "password", aes::encryptString(password));
        main::initProxy();
        return http::get({server.url("/page")});
    };

    EXPECT_FALSE(fetchWith(1, "wrong").succeeded());
    EXPECT_EQ(fetchWith(1, "s3cretWord").body, "hello");
    // The attempt with the wrong password never reached the server, so its first request is that
    // of the second fetch. The Via header is the mark a proxy leaves.
    EXPECT_TRUE(server.requests("/page").at(0).has_header("Via"));
    EXPECT_TRUE(logged("initProxy() - " + address + " user:ann"));
    EXPECT_FALSE(logged("s3cretWord"));

    // With no_proxy gone, only ignoring http_proxy lets the direct fetch succeed.
    qunsetenv("no_proxy");
    EXPECT_EQ(fetchWith(0, "s3cretWord").body, "hello");
    EXPECT_FALSE(server.requests("/page").at(1).has_header("Via"));
}

} // namespace
} // namespace qorda::test
