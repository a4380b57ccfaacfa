/*
 * Tells the kind, size and times of files and lists folders. `status` and `creationTime` both draw
 * on `factsOf`, which asks by name and opens the entry only if it is a reparse point. `listFolder`
 * takes the kind of an entry from the search itself and asks `status` only for links, so a folder
 * without links costs no further call per entry.
 */
#include "platform/names.h"
#include "platform/windows/win32.h"

#include <memory>

namespace qorda::platform {
namespace {

struct Facts {
    FileStatus status;
    std::int64_t created = 0;
};

EntryKind kindOf(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
}

/// The system has several records with these members.
template <typename Record>
Facts factsIn(const Record& record)
{
    // The high half counts units of 4 GiB: 1 and 5 make 4294967301 bytes.
    const auto size = std::int64_t{record.nFileSizeHigh} << 32 | record.nFileSizeLow;
    return {{kindOf(record.dwFileAttributes), size, toSeconds(record.ftLastWriteTime)},
            toSeconds(record.ftCreationTime)};
}

std::optional<Facts> factsOf(const Path& path)
{
    const std::wstring name = extendedPath(path);
    WIN32_FILE_ATTRIBUTE_DATA entry{};
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &entry))
        return std::nullopt;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return factsIn(entry);

    // Only opening it, which is far slower, tells what a link leads to.
    BY_HANDLE_FILE_INFORMATION target{};
    // The handle lives until the end of this expression. A link whose target cannot be opened
    // makes the call fail, so it has no facts.
    if (!::GetFileInformationByHandle(openExisting(name, FILE_READ_ATTRIBUTES).get(), &target))
        return std::nullopt;
    return factsIn(target);
}

FolderEntry describeEntry(const Path& folder, const WIN32_FIND_DATAW& found)
{
    FolderEntry entry{
        .name = found.cFileName, .kind = kindOf(found.dwFileAttributes), .isLink = isLink(found)};
    // The search describes the link itself. One that leads nowhere gets the kind of a default
    // `FileStatus`.
    if (entry.isLink)
        entry.kind = platform::status(folder / entry.name).value_or(FileStatus{}).kind;
    return entry;
}

} // namespace

std::optional<FileStatus> status(const Path& path)
{
    const auto facts = factsOf(path);
    return facts ? std::optional(facts->status) : std::nullopt;
}

std::int64_t creationTime(const Path& path)
{
    const Facts facts = factsOf(path).value_or(Facts{});
    // A file system that records no creation time falls back to the last change.
    return facts.created > 0 ? facts.created : facts.status.modified;
}

std::u16string upperCaseName(const Path& name)
{
    // Starts as a copy, so the name stays as it is if the mapping fails. The invariant locale
    // keeps the result the same for each user's language.
    std::wstring upper = name;
    const int length = static_cast<int>(upper.size());
    ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.c_str(), length, upper.data(), length);
    return {upper.begin(), upper.end()};
}

std::optional<std::vector<FolderEntry>> listFolder(const Path& folder)
{
    const Path place = extendedPath(folder);
    // An empty place joined with "*" would list the current folder.
    if (place.empty())
        return std::nullopt;

    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((place / "*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has not even "." to find.
        const bool isEmpty = ::GetLastError() == ERROR_FILE_NOT_FOUND &&
                             platform::status(place).value_or(FileStatus{}).kind == EntryKind::folder;
        return isEmpty ? std::optional(entries) : std::nullopt;
    }

    const std::unique_ptr<void, decltype(&::FindClose)> closer(search, ::FindClose);
    // The search has already found the first entry, so it is described before the next is asked
    // for.
    do {
        if (const std::wstring_view name = found.cFileName; name != L"." && name != L"..")
            entries.push_back(describeEntry(place, found));
    } while (::FindNextFileW(search, &found));
    // FindNextFileW returns false at the end and on an error alike. After an error the caller gets
    // nothing rather than part of a list.
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        return std::nullopt;
    sortByName(entries);
    return entries;
}

} // namespace qorda::platform
