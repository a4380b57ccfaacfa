/*
 * Runs the text channel between program instances over a loopback port, with server and senders in
 * one process. The fixture listens on a free port before each test, and its callback posts each
 * arriving text into an event. Texts come from instance::sendString() or from raw sockets that
 * play awkward clients, and expectMessages() binds the event and waits for them. The server and
 * its owner lookup belong to the instance namespace, so a test that changes either has to restart
 * the server or put the lookup back.
 */
#include "foundation/module_instance.h"
#include "support/sandbox.h"
#include "support/web_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qorda::test {
namespace {

class Instance : public Sandbox {
protected:
    void SetUp() override { ASSERT_TRUE(listen()); }
    void TearDown() override { instance::stop(); }

    bool listen()
    {
        return instance::create(port, [this](const QString& text) { arrival.post(text); });
    }

    std::unique_ptr<QTcpSocket> connectTo(const QHostAddress& address = QHostAddress::LocalHost) const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(address, port);
        socket->waitForConnected();
        return socket;
    }

    void expectMessages(const QStringList& expected)
    {
        arrival.bind([this](const QString& text) { received.append(text); });
        // The list keeps growing through a test, so a second call has to name the earlier messages
        // too.
        EXPECT_TRUE(waitUntil([&] { return received.size() >= expected.size(); }));
        EXPECT_EQ(received, expected);
    }

    const quint16 port = freePort();
    WindowEvent<QString> arrival;
    QStringList received;
};

TEST_F(Instance, ReceivesStringsWholeAndInOrder)
{
    // In UTF-8 "ü" takes two bytes, which makes the last of these texts 40,000 bytes long.
    QStringList messages = {"-show", QString(1024, u'x'), QString(20'000, u'ü')};
    for (int number = 0; number < 40; ++number)
        messages.append(QString::number(number));

    for (const QString& message : messages)
        ASSERT_TRUE(instance::sendString(message));
    EXPECT_FALSE(instance::sendString(""));
    expectMessages(messages);
}

TEST_F(Instance, IsNotHeldUpByASlowOrEndlessClient)
{
    const auto silent = connectTo();
    const auto endless = connectTo();
    endless->write(QByteArray(200'000, 'x'));
    const auto slow = connectTo();
    // C3 B6 is "ö" in UTF-8. Its halves go out in separate writes, so decoding each piece as it
    // arrives would spoil the letter.
    slow->write("J\xC3");
    slow->flush();

    ASSERT_TRUE(instance::sendString("quick"));
    expectMessages({"quick"});

    slow->write("\xB6rg");
    slow->disconnectFromHost();
    expectMessages({"quick", "Jörg"});
    // Two drops are expected, for the silent and the endless client; the slow one ends its message
    // by disconnecting.
    EXPECT_TRUE(waitForLog("dropped a message that does not end", 2));
    EXPECT_EQ(received.size(), 2);
}

TEST_F(Instance, TakesAndHandsOnStringsOnlyBetweenProgramsOfOneAccount)
{
    const platform::Account me = platform::currentAccount();
    // The sender asks whose the server's end is, the server whose the sender's is.
    const auto restartAs = [&](std::optional<platform::Account> server,
                               std::optional<platform::Account> sender) {
        instance::stop();
        // The lookup outlives this call, so it copies both accounts. The far end has the listening
        // port only when the sender is asking.
        instance::setOwnerLookup([=, this](const platform::SocketEnd&, const platform::SocketEnd& theirs) {
            return theirs.port == port ? server : sender;
        });
        ASSERT_TRUE(listen());
    };

    restartAs(me, "another");
    instance::sendString("-testmode from another user");
    restartAs(me, std::nullopt);
    instance::sendString("from a user that cannot be told");
    restartAs("another", me);
    EXPECT_FALSE(instance::sendString("a link for another user"));
    restartAs(std::nullopt, me);
    EXPECT_FALSE(instance::sendString("a link for a user that cannot be told"));

    instance::setOwnerLookup(platform::ownerOfFarEnd);
    instance::stop();
    ASSERT_TRUE(listen());
    ASSERT_TRUE(instance::sendString("mine"));
    expectMessages({"mine"});
    EXPECT_EQ(timesLogged("refused a connection of another user"), 1);
    EXPECT_EQ(timesLogged("instance::sendString() - WARNING: the port is another user's"), 2);
}

TEST_F(Instance, HoldsOnlyTheLoopbackPortAndFreesItAtOnce)
{
    EXPECT_FALSE(QTcpServer().listen(QHostAddress::LocalHost, port));
    EXPECT_EQ(connectTo(QHostAddress("127.0.0.2"))->state(), QAbstractSocket::UnconnectedState);

    // This client stays connected while the server stops; listening on the same port again must
    // work all the same.
    const auto lingering = connectTo();
    ASSERT_TRUE(instance::sendString("first"));
    expectMessages({"first"});
    instance::stop();
    EXPECT_FALSE(instance::sendString("lost"));
    EXPECT_TRUE(listen());
}

} // namespace
} // namespace qorda::test
