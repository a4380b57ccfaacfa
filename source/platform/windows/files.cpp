/*
 * Reads whole files up to a size limit and replaces files so that the target's name leads to
 * either the old content or the complete new one. New content is written to a temporary file,
 * flushed and then moved over the target; a failure on the way deletes the temporary file. Moves
 * between volumes are built from a copy and a deletion. `RawFile` and `createFolder` stand apart
 * from this: they hold the name in an array of fixed size and write in place.
 */
#include "platform/files.h"

#include "platform/names.h"
#include "platform/text.h"
#include "platform/windows/win32.h"

#include <sddl.h>

#include <algorithm>
#include <array>
#include <memory>

namespace qorda::platform {
namespace {

// ReadFile and WriteFile count in 32 bits, so a longer transfer is done in pieces: 40 MiB go as
// 16, 16 and 8.
constexpr std::size_t largestTransfer = std::size_t{16} * 1024 * 1024;

using LocalMemory = std::unique_ptr<void, decltype(&::LocalFree)>;
using ShortPath = std::array<wchar_t, 1024>;

DWORD transferSize(std::size_t remaining)
{
    return static_cast<DWORD>(std::min(remaining, largestTransfer));
}

std::optional<std::string> readUpTo(const Handle& file, std::size_t expectedSize, std::size_t spare)
{
    std::string bytes;
    // The spare room lets the caller append that much without another allocation.
    bytes.reserve(expectedSize + spare);
    bytes.resize(expectedSize);
    std::size_t size = 0;
    // A read of 0 bytes means that the file has become shorter since its size was asked; the
    // result is then cut to what came. Bytes added since then are not read.
    for (DWORD count = 1; count > 0 && size < expectedSize; size += count) {
        if (!::ReadFile(file.get(), &bytes[size], transferSize(expectedSize - size), &count, nullptr))
            return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

bool writeAll(HANDLE file, std::string_view bytes)
{
    for (DWORD count = 0; !bytes.empty(); bytes.remove_prefix(count)) {
        // A write that succeeds with 0 bytes counts as a failure, as the loop would otherwise
        // never end.
        if (!::WriteFile(file, bytes.data(), transferSize(bytes.size()), &count, nullptr) || count == 0)
            return false;
    }
    return true;
}

/// Runs `work` with the file writable. A file that was read-only is so again afterwards, be it a new one.
template <typename Work>
bool whileWritable(const std::wstring& file, Work work)
{
    // A file that does not exist counts as writable, so `work` simply runs.
    const DWORD attributes = attributesOf(file).value_or(0);
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return work();
    // The attributes are read again after `work`, which may have put another file under this name:
    // that one keeps its own and gains only the read-only mark.
    const bool done = makeWritable(file) && work();
    ::SetFileAttributesW(file.c_str(), attributesOf(file).value_or(attributes) | FILE_ATTRIBUTE_READONLY);
    return done;
}

bool flush(const std::wstring& file)
{
    const auto attempt = [&] {
        // FlushFileBuffers demands a handle with write access, which a read-only file does not
        // grant.
        const Handle opened = openExisting(file, GENERIC_WRITE);
        return opened && ::FlushFileBuffers(opened.get());
    };
    return whileWritable(file, [&] { return patiently(attempt); });
}

bool moveEntry(const std::wstring& from, const std::wstring& to, DWORD flags = 0)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails with ERROR_NOT_SAME_DEVICE,
    // which `moveFile` relies on. Without MOVEFILE_REPLACE_EXISTING it also fails when `to`
    // exists.
    return patiently([&] { return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH); });
}

bool moveOver(const std::wstring& from, const std::wstring& to)
{
    return whileWritable(to, [&] { return moveEntry(from, to, MOVEFILE_REPLACE_EXISTING); });
}

/// Access for the user and the system alone. It names the user, not the file's owner: what an elevated run
/// writes belongs to the administrators.
LocalMemory privateAccess()
{
    HANDLE opened = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened);
    const Handle token(opened);

    // The system puts the identifier that `user` points to right behind the structure, so the
    // buffer has room for the longest one.
    struct {
        TOKEN_USER user;
        std::array<BYTE, SECURITY_MAX_SID_SIZE> room;
    } answer{};
    DWORD size = 0;
    wchar_t* user = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetTokenInformation(token.get(), TokenUser, &answer, sizeof answer, &size) &&
        ::ConvertSidToStringSidW(answer.user.User.Sid, &user)) {
        const LocalMemory owner(user, ::LocalFree);
        // "P" keeps the folder's inheritable entries out; the two others grant full access to the
        // system and to this user.
        const std::wstring rules = L"D:P(A;;FA;;;SY)(A;;FA;;;" + std::wstring(user) + L")";
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1, &descriptor,
                                                               nullptr);
    }
    // Null if any step has failed, which the caller has to tell from a request for default access.
    return {descriptor, ::LocalFree};
}

bool writeNew(const std::wstring& file, std::string_view bytes, FileMode mode)
{
    const LocalMemory access =
        mode == FileMode::ownerOnly ? privateAccess() : LocalMemory(nullptr, ::LocalFree);
    // A null descriptor would create the file with default access, so a private file is rather not
    // written at all.
    if (mode == FileMode::ownerOnly && !access)
        return false;
    SECURITY_ATTRIBUTES security{.nLength = sizeof security, .lpSecurityDescriptor = access.get()};
    const DWORD attributes = mode == FileMode::hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
    // CREATE_NEW fails on a name that is taken, so no existing file is overwritten or keeps its
    // looser access.
    const Handle created(
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, attributes, nullptr));
    return created && writeAll(created.get(), bytes) && ::FlushFileBuffers(created.get());
}

bool copyToFreeName(const std::wstring& from, const std::wstring& to)
{
    // The copy gets its final name only once it is complete and flushed. That last move replaces
    // nothing, so a file that has appeared at `to` in the meantime stays and the copy is dropped.
    const std::wstring temporary = temporaryBeside(to);
    if (::CopyFileW(from.c_str(), temporary.c_str(), TRUE) && flush(temporary) && moveEntry(temporary, to))
        return true;
    deleteFile(temporary);
    return false;
}

} // namespace

std::optional<std::string> readFile(const Path& file, std::int64_t sizeLimit, std::size_t spare)
{
    const Handle opened = openExisting(extendedPath(file), GENERIC_READ);
    FILE_STANDARD_INFO facts{};
    // The checks go to the open handle rather than the name, so they hold for the very file that
    // is read. Pipes and consoles are turned away, as they have no size to go by; a file of
    // exactly `sizeLimit` bytes is accepted.
    if (!opened || ::GetFileType(opened.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandleEx(opened.get(), FileStandardInfo, &facts, sizeof facts) ||
        facts.Directory || facts.EndOfFile.QuadPart > sizeLimit)
        return std::nullopt;
    try {
        return readUpTo(opened, facts.EndOfFile.QuadPart, spare);
    } catch (const std::exception&) {
        // The file is larger than the memory.
        return std::nullopt;
    }
}

bool replaceFile(const Path& file, std::string_view bytes, FileMode mode)
{
    const std::wstring target = extendedPath(file);
    const std::wstring temporary = temporaryBeside(target);
    if (writeNew(temporary, bytes, mode) && moveOver(temporary, target))
        return true;
    deleteFile(temporary);
    return false;
}

bool replaceFileWith(const Path& file, const Path& finished)
{
    const std::wstring source = extendedPath(finished);
    // Flushed before the move, or a power failure could leave the name with content that never
    // reached the disk.
    return flush(source) && moveOver(source, extendedPath(file));
}

bool rename(const Path& from, const Path& to)
{
    return moveEntry(extendedPath(from), extendedPath(to));
}

bool moveFile(const Path& from, const Path& to)
{
    const std::wstring source = extendedPath(from);
    const std::wstring target = extendedPath(to);
    if (moveEntry(source, target))
        return true;
    // The error must be read first, since the calls behind it may change it. Only a move between
    // volumes goes on, and only to a name that is free.
    if (::GetLastError() != ERROR_NOT_SAME_DEVICE || attributesOf(target) || !copyToFreeName(source, target))
        return false;
    // A source that is already gone counts as moved. If it cannot be deleted, the copy is removed
    // again, so that the file does not stay in two places.
    if (patiently([&] { return deleteFile(source); }) || ::GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    deleteFile(target);
    return false;
}

std::string storableName(std::string_view name)
{
    return storableName(name,
                        {.forbidden = R"(/\:*?"<>|)", .forbiddenAtEnd = ". ", .reservesDeviceNames = true});
}

std::string extractedName(std::string_view name)
{
    constexpr std::string_view forbidden = R"(:*?"<>|)";
    std::string result(name);
    std::ranges::replace_if(
        result,
        [&](char character) {
            return static_cast<unsigned char>(character) < 0x20 ||
                   forbidden.find(character) != forbidden.npos;
        },
        '_');
    // Windows drops dots and blanks at the end of a name. "NUL." becomes "NUL_" here, which is no
    // longer a reserved name below.
    for (auto last = result.rbegin(); last != result.rend() && (*last == '.' || *last == ' '); ++last)
        *last = '_';

    // The reserved names as 7-Zip knows them: "COM0" among them, but not "CONIN$" or "COM¹".
    std::string_view stem = std::string_view(result).substr(0, result.find('.'));
    // Blanks before the dot do not make a device name harmless: "con .txt" has the stem "con" and
    // becomes "_con .txt".
    stem = stem.substr(0, stem.find_last_not_of(' ') + 1);
    const bool isPort =
        stem.size() == 4 &&
        (equalsIgnoringCase(stem.substr(0, 3), "COM") || equalsIgnoringCase(stem.substr(0, 3), "LPT")) &&
        stem[3] >= '0' && stem[3] <= '9';
    const bool isDevice =
        std::ranges::any_of(std::array{"CON", "PRN", "AUX", "NUL"},
                            [&](std::string_view device) { return equalsIgnoringCase(stem, device); });
    // `stem` points into `result`, so it must not be used once this has been inserted.
    if (isPort || isDevice)
        result.insert(result.begin(), '_');
    return result;
}

RawFile::~RawFile()
{
    if (isOpen())
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool RawFile::open(const char* name, Opening opening) noexcept
{
    if (isOpen())
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    // Reset first, so that a name that cannot be converted leaves the object closed instead of
    // holding a handle that is gone.
    m_handle = closed;

    constexpr DWORD noSharing = 0;
    // With FILE_APPEND_DATA alone, each write goes to the end of the file. The other mode empties
    // an existing file.
    const bool appends = opening == Opening::append;
    if (ShortPath path; toWide(name, path)) {
        m_handle = reinterpret_cast<std::intptr_t>(
            ::CreateFileW(path.data(), appends ? FILE_APPEND_DATA : GENERIC_WRITE, noSharing, nullptr,
                          appends ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return isOpen();
}

bool RawFile::write(std::string_view bytes) const noexcept
{
    return isOpen() && writeAll(reinterpret_cast<HANDLE>(m_handle), bytes);
}

void createFolder(const char* name) noexcept
{
    if (ShortPath path; toWide(name, path))
        ::CreateDirectoryW(path.data(), nullptr);
}

} // namespace qorda::platform
