/*
 * Sets up the surroundings that the tests share and wraps the steps they have in common. SetUp()
 * leaves the network first, then checks that the port is free, and only then creates the desktop
 * on which launch() runs the program. start() and startAgain() build on launch() and differ in
 * what they wait for.
 */
#include "e2e/journey.h"

#include <QJsonDocument>
#include <QTcpServer>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qorda::test {
namespace {

constexpr quint16 instancePort = 14123;

/// Where the system allows it, the test gets a loopback network of its own, and so the port to itself.
void leaveTheNetwork()
{
    // Takes rights that an ordinary user may lack. The test then stays in the shared network, and
    // SetUp() finds out whether the port is taken.
    if (::unshare(CLONE_NEWNET) != 0)
        return;
    ifreq loopback{.ifr_ifrn = {"lo"}};
    loopback.ifr_flags = IFF_UP;
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(::ioctl(socket, SIOCSIFFLAGS, &loopback), 0);
    ::close(socket);
}

} // namespace

void Journey::SetUp()
{
    leaveTheNetwork();
    // The links and archives of a test must never reach a program that looks after a real game.
    ASSERT_TRUE(QTcpServer().listen(QHostAddress::LocalHost, instancePort)) << "QORDA is running: close it.";
    desktop.emplace(root);
}

void Journey::TearDown()
{
    // A failed check in SetUp() leaves no desktop to ask.
    if (HasFailure() && desktop) {
        std::cout << "The active window: " << QJsonDocument(desktop->screen()).toJson().toStdString()
                  << "The end of the program's log:\n"
                  << log().right(6000).toStdString() << '\n';
        for (const auto& [name, report] : readTree(dataFolder + "crash").asKeyValueRange())
            std::cout << "The crash report " << name.toStdString() << ":\n" << report.toStdString() << '\n';
    }
}

void Journey::installSample(sample::GamePath gamePath)
{
    sample.emplace(root, gamePath);
}

Program& Journey::launch(const QStringList& arguments, const QString& folder)
{
    return desktop->start(runner + QStringList(executable) + arguments, folder);
}

Program& Journey::start(const QStringList& arguments, const QString& folder)
{
    Program& program = launch(arguments, folder);
    // Holds for English only: in German the list shows "Küstenexpress", and a test has to use
    // launch() with a wait of its own.
    desktop->awaitText("modList", "Coastal Express");
    awaitLog("finished loading repositories");
    return program;
}

void Journey::startAgain(const QStringList& arguments, const QString& folder)
{
    EXPECT_EQ(launch(arguments, folder).awaitExitCode(), 0);
}

void Journey::close(Program& program)
{
    desktop->awaitControl("panel");
    desktop->press("alt+F4");
    EXPECT_EQ(program.awaitExitCode(), 0);
    EXPECT_TRUE(log().endsWith("Goodbye!\r\n"));
}

void Journey::awaitLog(const QString& text, qsizetype times) const
{
    // Counts from the start of the log, so a repeated event needs a higher `times`.
    await('"' + text + "\" in the log", [&] { return log().count(text) >= times; });
}

QJsonObject Journey::cached(const QString& id) const
{
    return QJsonDocument::fromJson(readFile(sample->gameFolder() + "QORDA/mods.json"))[id].toObject();
}

} // namespace qorda::test
