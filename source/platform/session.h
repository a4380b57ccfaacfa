#pragma once

/// Requests from outside to end the program, as a logout, a closed terminal or Ctrl+C make them.
namespace qorda::platform {

/// From now on such a request is only noted, where it would otherwise end the process at once: SIGTERM,
/// SIGHUP and SIGINT on Linux; Ctrl+C, Ctrl+Break and the closing of a console on Windows, whose desktop
/// tells a windowed program of the end of the session through its windows. False when that cannot be
/// arranged.
bool catchEndRequests();

/// Blocks until a request has come, for a thread that nobody waits for. A further request ends the process
/// at once, so that a program that does not manage to end can still be ended. Only after `catchEndRequests`.
void waitForEndRequest();

} // namespace qorda::platform
