#include "platform/names.h"
#include "platform/windows/win32.h"

#include <ranges>

namespace qorda::platform {
namespace {

enum class Outcome { done, enter, failed };

struct Entry {
    std::wstring path; ///< In its extended form.
    bool isLink = false;
};

bool isFolder(const std::wstring& path)
{
    return (attributesOf(path).value_or(0) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

/// None when there is no such entry.
std::optional<Entry> entryAt(const Path& path)
{
    const std::wstring name = extendedPath(path);
    const auto attributes = attributesOf(name);
    if (!attributes)
        return std::nullopt;
    if ((*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return Entry{name};

    // Whatever cannot be shown to be something else is taken for a link, and so is never entered.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return Entry{name, true};
    ::FindClose(search);
    return Entry{name, isLink(found)};
}

/// Visits parents before their content, without recursion. Goes on after an entry that fails, and then gives
/// false.
template <typename Visit>
bool walk(const Entry& top, Visit visit)
{
    bool succeeded = true;
    for (std::vector pending{top}; !pending.empty();) {
        const Entry entry = std::move(pending.back());
        pending.pop_back();
        const Outcome outcome = visit(entry);
        if (outcome == Outcome::done)
            continue;

        const auto content = outcome == Outcome::enter ? listFolder(entry.path) : std::nullopt;
        if (!content) {
            succeeded = false;
            continue;
        }
        for (const FolderEntry& child : *content)
            pending.push_back({entry.path + L'\\' + child.name.native(), child.isLink});
    }
    return succeeded;
}

Outcome removeEntry(const Entry& entry)
{
    if (!isFolder(entry.path))
        return deleteFile(entry.path) ? Outcome::done : Outcome::failed;
    if (makeWritable(entry.path) && ::RemoveDirectoryW(entry.path.c_str()))
        return Outcome::done;
    // Any other error says that the folder would stay even when empty, as the current folder of some process
    // does, and then its content stays too.
    return ::GetLastError() == ERROR_DIR_NOT_EMPTY && !entry.isLink ? Outcome::enter : Outcome::failed;
}

Outcome sanitiseEntry(const Entry& entry)
{
    if (entry.isLink)
        return removeEntry(entry);
    if (!makeWritable(entry.path))
        return Outcome::failed;
    return isFolder(entry.path) ? Outcome::enter : Outcome::done;
}

/// One attempt to delete everything.
bool removeAll(const Entry& top)
{
    std::vector<std::wstring> folders;
    bool removed = walk(top, [&](const Entry& entry) {
        const Outcome outcome = removeEntry(entry);
        if (outcome == Outcome::enter)
            folders.push_back(entry.path);
        return outcome;
    });
    for (const auto& folder : folders | std::views::reverse)
        removed = ::RemoveDirectoryW(folder.c_str()) && removed;
    return removed;
}

} // namespace

bool removeTree(const Path& path)
{
    const auto top = entryAt(path);
    if (!top) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    }
    return namesAnEntry(withoutTrailingSeparator(path)) && patiently([&] { return removeAll(*top); });
}

bool sanitiseTree(const Path& folder)
{
    const auto top = entryAt(folder);
    return top && !top->isLink && isFolder(top->path) && walk(*top, sanitiseEntry);
}

} // namespace qorda::platform
