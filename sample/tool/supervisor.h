#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace qorda::sample {

/// Keeps Ctrl+C and its like for `supervise`, so that they do not end this process before it has tidied up.
/// Called before there is a second thread.
void holdSignals();

/// Runs a program until it has ended, and with it every instance of itself that it has started; a browser
/// that it opened is not awaited. A signal asks the instances to end, and a second one ends them. Returns the
/// exit code of the last. Throws `std::runtime_error` when the program cannot be started.
int supervise(const QStringList& command, const QProcessEnvironment& environment);

} // namespace qorda::sample
