#pragma once

#include "library/module_mods.h"

#include <QImage>

#include <functional>

namespace qorda::modInformation {

inline constexpr QSize avatarSize(60, 60);

/// Gets an author's picture from the home server, at most once in a run, and has `show` called with it on the
/// window thread, shrunk to fit `avatarSize`. Nothing is shown when there is no picture. Returns at once.
void requestAvatar(const mods::author& author, std::function<void(const QImage&)> show);

} // namespace qorda::modInformation
