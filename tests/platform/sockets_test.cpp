#include "host.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

namespace qorda::platform {
namespace {

TEST(Sockets, TellWhoseTheFarEndOfAConnectionIsForAsLongAsItIsHeld)
{
    const Account me = currentAccount();
    ASSERT_FALSE(me.empty());
    host::LoopbackConnection connection;

    EXPECT_EQ(ownerOfFarEnd(connection.client(), connection.server()), me) << "waiting to be accepted";
    connection.accept();
    EXPECT_EQ(ownerOfFarEnd(connection.client(), connection.server()), me);
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), me);

    SocketEnd elsewhere = connection.client();
    ++elsewhere.port;
    EXPECT_EQ(ownerOfFarEnd(connection.server(), elsewhere), std::nullopt);
    elsewhere.address[15] = 2;
    EXPECT_EQ(ownerOfFarEnd(elsewhere, connection.server()), std::nullopt);

    ASSERT_TRUE(finishSending(connection.clientSocket()));
    EXPECT_TRUE(connection.serverReadsToTheEnd());
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), me) << "the sender still holds it";
    connection.closeClient();
    EXPECT_EQ(ownerOfFarEnd(connection.server(), connection.client()), std::nullopt) << "let go";
}

} // namespace
} // namespace qorda::platform
