#pragma once

#include "platform/files.h"

// Winsock first, or the rest of the API brings an older one with it.
#include <winsock2.h>
// Then the rest.
#include <windows.h>

#include <span>

/// The conventions of the Windows API, wrapped once.
namespace qorda::platform {

/// Owns a kernel object; false when the call that should have opened it failed.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (*this)
            ::CloseHandle(m_handle);
    }

    explicit operator bool() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

/// The most characters that a path or a command line may have, with the NUL at its end.
inline constexpr DWORD longestText = 32768;

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

/// Converts without allocating; false when the text and its NUL do not fit.
bool toWide(const char* utf8, std::span<wchar_t> buffer) noexcept;

/// The full path in the form that is free of the limit of 260 characters, without a trailing separator.
/// Its last name is taken literally, so "a." never stands for "a". Empty when the path is not valid.
std::wstring extendedPath(const Path& path);

/// Opens a file or folder that exists, following links, and keeps nobody else from it.
Handle openExisting(const std::wstring& path, DWORD access);

/// Those of the entry itself, not of what a link leads to; none when there is no entry.
std::optional<DWORD> attributesOf(const std::wstring& path);

/// Whether this is a symbolic link or a junction. Cloud and compressed files are reparse points too, but they
/// do not stand for another name.
bool isLink(const WIN32_FIND_DATAW& found);

/// Clears the read-only attribute, which keeps an entry from being written, replaced or deleted.
bool makeWritable(const std::wstring& path);

/// Deletes a file or a link to one, also a read-only one.
bool deleteFile(const std::wstring& path);

/// Seconds since 1970 from and to the system's time stamps.
std::int64_t toSeconds(FILETIME time);
FILETIME toFileTime(std::int64_t seconds);

/// Repeats a call for up to half a second while it fails in a way that a virus scanner or the search indexer
/// causes by looking at a file that was just written. The last error is that of the last attempt.
template <typename Call>
bool patiently(Call call)
{
    constexpr DWORD longestPause = 256;
    for (DWORD pause = 1; !call(); pause *= 2) {
        const DWORD error = ::GetLastError();
        const bool mayPass =
            error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_DIR_NOT_EMPTY;
        if (!mayPass || pause > longestPause)
            return false;
        ::Sleep(pause);
    }
    return true;
}

} // namespace qorda::platform
