#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The file operations that need the operating system. None throws, and all may run on any thread.
/// A path may end in a separator; that never makes an operation follow a link.
namespace qorda::platform {

using Path = std::filesystem::path;

inline constexpr char pathSeparator = static_cast<char>(Path::preferred_separator);

enum class EntryKind { file, folder, other };

struct FileStatus {
    EntryKind kind = EntryKind::other;
    std::int64_t size = 0;
    std::int64_t modified = 0; ///< Seconds since 1970, UTC.
};

/// What `path` leads to, following links; none when there is nothing.
std::optional<FileStatus> status(const Path& path);

/// When the file was made, in seconds since 1970 (UTC): its birth time where the system keeps one, else
/// the time of its last change; 0 for a missing file.
std::int64_t creationTime(const Path& path);

struct FolderEntry {
    Path name;
    EntryKind kind = EntryKind::other; ///< For a link, the kind of what it leads to.
    bool isLink = false;               ///< A symbolic link or a junction.
};

/// The entries of a folder, hidden ones included, in name order ignoring case; none when it cannot be
/// listed.
std::optional<std::vector<FolderEntry>> listFolder(const Path& folder);

/// The bytes of a regular file of at most `sizeLimit` bytes. A device, pipe or folder gives none, without
/// blocking. The string has room for `spare` bytes more, so that a reader that looks ahead needs no copy.
std::optional<std::string> readFile(const Path& file, std::int64_t sizeLimit = INT64_MAX,
                                    std::size_t spare = 0);

enum class FileMode {
    usual,     ///< The permissions of the file that is replaced, or the user's default.
    ownerOnly, ///< Never readable by anybody else, not even while it is written.
    hidden,    ///< With the hidden attribute, where the system has one.
};

/// Writes `bytes` beside `file`, flushes them and renames them into place: whatever happens, `file` holds
/// either its old or its new content. A link at `file` is replaced, not written through; a hidden or
/// read-only file is replaced too.
[[nodiscard]] bool replaceFile(const Path& file, std::string_view bytes, FileMode mode = FileMode::usual);

/// The last step of `replaceFile` for a file that was written elsewhere on the same volume: flushes
/// `finished` and renames it over `file`.
[[nodiscard]] bool replaceFileWith(const Path& file, const Path& finished);

/// Renames a file, folder or link, also a read-only one, within a volume. Fails when `to` exists.
[[nodiscard]] bool rename(const Path& from, const Path& to);

/// `rename` for a file that may have to change volumes: there it is copied with its time and attributes,
/// gets its name once it is whole, and only then goes from its old place.
[[nodiscard]] bool moveFile(const Path& from, const Path& to);

/// Deletes a file, a link or a folder with everything in it, whatever their modes and however deep. Never
/// follows a link, and deletes nothing when `path` itself could not go from its folder. True when nothing
/// is left at `path`.
bool removeTree(const Path& path);

/// Makes a freshly extracted folder harmless and usable: links, devices and pipes are deleted, and the
/// owner may read and write all that remains, with no set-id bits. False when that could not be done.
[[nodiscard]] bool sanitiseTree(const Path& folder);

/// `name` (UTF-8) changed as little as needed for the system to store a plain file under it, with room
/// for a short suffix: forbidden and control characters become "_", reserved names are escaped, and a name
/// that is too long loses the end of its stem.
std::string storableName(std::string_view name);

/// The name (UTF-8) under which 7-Zip extracts one part of an entry's path, `name`, on this system. Linux
/// takes every name as it is. On Windows forbidden and control characters, and each "." or " " at the end,
/// become "_", and a reserved name gets a "_" in front; a long name is kept whole.
std::string extractedName(std::string_view name);

/// A file written without buffering and without allocating, so that a fault hook may use it too. While it
/// is open, other programs are kept from it where the system can do that. Children do not inherit it.
class RawFile {
public:
    enum class Opening { append, replace };

    RawFile() = default;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile();

    /// `name` is UTF-8. The file is created when it is missing.
    bool open(const char* name, Opening opening) noexcept;
    bool write(std::string_view bytes) const noexcept;
    bool isOpen() const noexcept { return m_handle != closed; }

private:
    static constexpr std::intptr_t closed = -1;
    std::intptr_t m_handle = closed;
};

/// Creates one folder without allocating; `name` is UTF-8.
void createFolder(const char* name) noexcept;

} // namespace qorda::platform
