#include "host.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorda::platform {
namespace {

TEST(Sockets, KnowTheAccountOfThisProcessAndNoOwnerOfAConnectionThatIsNone)
{
    EXPECT_FALSE(currentAccount().empty());
    // Under Wine, that of the Unix user, whom the prefixes of all users take for one and the same.
    if (const char* unixUser = std::getenv("QORDA_TEST_UNIX_USER")) {
        EXPECT_EQ(currentAccount(), unixUser);
    }
    host::LoopbackConnection connection;
    connection.accept();

    SocketEnd elsewhere = connection.client();
    ++elsewhere.port;
    EXPECT_EQ(ownerOfFarEnd(connection.server(), elsewhere), std::nullopt);
    elsewhere.address[15] = 2;
    EXPECT_EQ(ownerOfFarEnd(elsewhere, connection.server()), std::nullopt);
}

TEST(Sockets, TellWhoseTheFarEndOfAConnectionIsUntilItIsClosed)
{
    const Account me = currentAccount();
    host::LoopbackConnection connection;

    EXPECT_EQ(ownerOfFarEnd(connection.client(), connection.server()), me) << "waiting to be accepted";
    connection.accept();
    EXPECT_EQ(ownerOfFarEnd(connection.client(), connection.server()), me);
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), me);

    ASSERT_TRUE(finishSending(connection.clientSocket()));
    EXPECT_TRUE(connection.serverReadsToTheEnd());
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), me) << "the sender still holds it";
    connection.closeClient();
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), std::nullopt) << "let go";
}

// A Wine prefix can do without the drive where Wine maps the Unix root. The script that runs these tests
// under Wine then runs this one too.
TEST(Sockets, TellNoOwnerUnderWineWithoutTheDriveOfTheUnixRoot)
{
    if (!std::getenv("QORDA_TEST_WITHOUT_UNIX_ROOT"))
        GTEST_SKIP() << "Only under Wine, in a prefix without Z:";
    EXPECT_EQ(currentAccount(), "");
    host::LoopbackConnection connection;
    connection.accept();
    EXPECT_EQ(ownerOfFarEnd(connection.client(), connection.server()), std::nullopt);
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), std::nullopt);
}

TEST(Sockets, AFinishedSenderLetsTheOtherSideReadToTheEnd)
{
    host::LoopbackConnection connection;
    connection.accept();
    ASSERT_TRUE(finishSending(connection.clientSocket()));
    EXPECT_TRUE(connection.serverReadsToTheEnd());
}

} // namespace
} // namespace qorda::platform
