#pragma once

#include <QStringList>

/// A fatal fault on any thread leaves a report in the data folder's "crash". Nothing in the faulting process
/// can be trusted to show a window, so it starts a fresh one that tells the user.
namespace qorda::main {

/// The globals must be prepared.
void installCrashHandler();

/// Whether this process was started, with these arguments, to tell the user of another's fault.
bool isCrashNotice(const QStringList& arguments);

/// Shows the fault, opens its report and ends the process.
[[noreturn]] void showCrashNotice(const QStringList& arguments);

} // namespace qorda::main
