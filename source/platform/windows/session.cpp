#include "platform/session.h"

#include "platform/windows/win32.h"

#include <atomic>

namespace qorda::platform {
namespace {

HANDLE requested = nullptr;
std::atomic<bool> alreadyRequested = false;

/// Runs on a thread that the system starts for it.
BOOL WINAPI noteEndRequest(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (alreadyRequested.exchange(true))
        return FALSE;
    ::SetEvent(requested);
    // The system ends the process once this returns from a close, and the program ends itself before that.
    if (event == CTRL_CLOSE_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

bool catchEndRequests()
{
    if (!requested)
        requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return requested && ::SetConsoleCtrlHandler(noteEndRequest, TRUE);
}

void waitForEndRequest()
{
    ::WaitForSingleObject(requested, INFINITE);
}

} // namespace qorda::platform
