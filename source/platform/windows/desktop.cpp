/*
 * Registers a URL protocol by writing an import file and having reg.exe read it, and reads single
 * strings straight through the registry API. A failed import and one that runs out of time both
 * count as refused.
 */
#include "platform/desktop.h"

#include "platform/registry_file.h"
#include "platform/windows/process.h"
#include "platform/windows/win32.h"

#include <algorithm>
#include <memory>

namespace qorda::platform {
namespace {

constexpr const char* importedFile = "register.reg";
constexpr std::chrono::seconds toolTimeLimit(30);

} // namespace

Registration registerUrlProtocol(const UrlProtocol& protocol)
{
    // The shell does not take forward slashes everywhere that the file system does.
    UrlProtocol native = protocol;
    std::ranges::replace(native.handler, '/', pathSeparator);

    if (!replaceFile(importedFile, registryFile(native)))
        return Registration::fileNotCreated;
    const bool imported = runSystemTool("reg.exe", {"import", importedFile}, toolTimeLimit);
    // The file goes whether or not the import worked, but not before the tool has ended.
    removeTree(importedFile);
    return imported ? Registration::done : Registration::refused;
}

std::string readRegistryString(RegistryRoot root, const std::string& key, const std::string& value)
{
    const HKEY rootKey = root == RegistryRoot::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY opened = nullptr;
    // Asks for the 64-bit view, so that a 32-bit build is not redirected to other keys.
    if (::RegOpenKeyExW(rootKey, toWide(key).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) !=
        ERROR_SUCCESS)
        return {};
    const std::unique_ptr<HKEY__, decltype(&::RegCloseKey)> closer(opened, ::RegCloseKey);

    const std::wstring name = toWide(value);
    DWORD size = 0;
    const auto query = [&](void* buffer) {
        return ::RegQueryValueExW(opened, name.c_str(), nullptr, nullptr, static_cast<BYTE*>(buffer),
                                  &size) == ERROR_SUCCESS;
    };
    if (!query(nullptr))
        return {};
    // The size is in bytes, and a stored string may lack its final zero, hence the extra element:
    // 6 bytes make 3 characters and a zero.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!query(text.data()))
        return {};
    return toUtf8(text.substr(0, std::min(text.find(L'\0'), size / sizeof(wchar_t))));
}

} // namespace qorda::platform
