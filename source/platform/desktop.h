#pragma once

#include "platform/files.h"

#include <string>

/// What the desktop knows about installed programs. Texts are UTF-8.
namespace qorda::platform {

struct UrlProtocol {
    std::string scheme;
    std::string handler; ///< The executable that gets the links; empty to remove the protocol.
    std::string description;
};

enum class Registration { done, fileNotCreated, refused };

/// Registers or removes the protocol for the current user, and waits until that is done. On Windows this
/// imports "register.reg" from the current folder and deletes it again; on Linux it keeps a desktop entry.
Registration registerUrlProtocol(const UrlProtocol& protocol);

enum class RegistryRoot { localMachine, currentUser };

/// A text value of the registry's 64-bit view, up to its first NUL; empty when there is none. Linux has no
/// registry: there Steam's uninstall entries are answered from Steam's own library files.
std::string readRegistryString(RegistryRoot root, const std::string& key, const std::string& value);

} // namespace qorda::platform
