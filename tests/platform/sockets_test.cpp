#include "host.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

namespace qorda::platform {
namespace {

// Wine keeps the sockets of its programs itself and hands them over as they are used, so it cannot be relied
// on to tell whose one is: the owners are tested on Linux.
TEST(Sockets, KnowTheAccountOfThisProcessAndNoOwnerOfAConnectionThatIsNone)
{
    EXPECT_FALSE(currentAccount().empty());
    host::LoopbackConnection connection;
    connection.accept();

    SocketEnd elsewhere = connection.client();
    ++elsewhere.port;
    EXPECT_EQ(ownerOfFarEnd(connection.server(), elsewhere), std::nullopt);
    elsewhere.address[15] = 2;
    EXPECT_EQ(ownerOfFarEnd(elsewhere, connection.server()), std::nullopt);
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
