#include "platform/sockets.h"

#include "platform/kernel_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

namespace qorda::platform {

Account currentAccount()
{
    // A socket belongs to the user that the file system takes its creator for.
    return std::to_string(::geteuid());
}

std::optional<Account> ownerOfFarEnd(const SocketEnd& ours, const SocketEnd& theirs)
{
    return ownerInKernelTables("/proc", ours, theirs);
}

bool finishSending(std::intptr_t socket)
{
    return ::shutdown(static_cast<int>(socket), SHUT_WR) == 0;
}

} // namespace qorda::platform
