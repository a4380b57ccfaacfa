#include "platform/windows/win32.h"

#include "platform/names.h"
#include "platform/text.h"

namespace qorda::platform {
namespace {

constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::int64_t secondsFrom1601To1970 = 11'644'473'600;

std::wstring fullPath(const std::wstring& path)
{
    std::wstring full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(length < full.size() ? length : 0);
    return full;
}

} // namespace

std::wstring toWide(std::string_view utf8)
{
    const std::u16string units = toUtf16(utf8);
    return {units.begin(), units.end()};
}

std::string toUtf8(std::wstring_view wide)
{
    constexpr std::size_t mostBytesPerUnit = 3;
    std::string utf8(wide.size() * mostBytesPerUnit, '\0');
    utf8.resize(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, nullptr));
    return utf8;
}

bool toWide(const char* utf8, std::span<wchar_t> buffer) noexcept
{
    return ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buffer.data(), static_cast<int>(buffer.size())) > 0;
}

std::wstring extendedPath(const Path& path)
{
    const std::wstring prefix = LR"(\\?\)";
    const Path entry = withoutTrailingSeparator(path).make_preferred();
    if (entry.native().starts_with(prefix))
        return entry;

    // Resolving a path drops the dots and blanks at its end, unless something stands behind them.
    const std::wstring guard = namesAnEntry(entry) ? L"_" : L"";
    std::wstring full = fullPath(entry.native() + guard);
    if (full.empty() || full.starts_with(LR"(\\.\)"))
        return {};
    full.resize(full.size() - guard.size());
    return full.starts_with(LR"(\\)") ? prefix + L"UNC" + full.substr(1) : prefix + full;
}

Handle openExisting(const std::wstring& path, DWORD access)
{
    return Handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<DWORD> attributesOf(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? std::nullopt : std::optional(attributes);
}

bool isLink(const WIN32_FIND_DATAW& found)
{
    const DWORD tag = found.dwReserved0;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

bool makeWritable(const std::wstring& path)
{
    const DWORD attributes = attributesOf(path).value_or(0);
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
           ::SetFileAttributesW(path.c_str(),
                                (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL);
}

bool deleteFile(const std::wstring& path)
{
    return ::DeleteFileW(path.c_str()) || (makeWritable(path) && ::DeleteFileW(path.c_str()));
}

std::int64_t toSeconds(FILETIME time)
{
    const auto ticks = std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / ticksPerSecond) - secondsFrom1601To1970;
}

FILETIME toFileTime(std::int64_t seconds)
{
    const auto ticks = (static_cast<std::uint64_t>(seconds) + secondsFrom1601To1970) * ticksPerSecond;
    return {.dwLowDateTime = static_cast<DWORD>(ticks), .dwHighDateTime = static_cast<DWORD>(ticks >> 32)};
}

} // namespace qorda::platform
