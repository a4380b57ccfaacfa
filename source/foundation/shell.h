#pragma once

#include <QString>

/// Hands things to the desktop's default handlers, without waiting and without reporting failure.
/// Window thread only.
namespace qorda::shell {

/// Addresses come from strangers, so anything but an http or https address is ignored.
void openWebPage(const QString& address);

/// A file or a folder; the empty path is ignored.
void openLocal(const QString& path);

} // namespace qorda::shell
