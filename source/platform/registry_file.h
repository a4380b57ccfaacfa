#pragma once

#include "platform/desktop.h"

namespace qorda::platform {

/// The bytes of the "register.reg" that registers or removes the protocol. The registry tool reads a file
/// without a byte-order mark in the system's code page, so anything but pure ASCII is UTF-16LE with a mark.
std::string registryFile(const UrlProtocol& protocol);

} // namespace qorda::platform
