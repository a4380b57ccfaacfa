#include "platform/files.h"

#include "platform/linux/descriptor.h"
#include "platform/linux/folder_reader.h"
#include "platform/names.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cwctype>

namespace qorda::platform {
namespace {

constexpr mode_t ownerOnlyMode = S_IRUSR | S_IWUSR;
constexpr std::size_t chunkSize = std::size_t{64} * 1024;

EntryKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::file;
    return S_ISDIR(mode) ? EntryKind::folder : EntryKind::other;
}

std::optional<struct stat> statusOfEntry(const Path& path)
{
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? std::optional(facts) : std::nullopt;
}

FolderEntry describeEntry(const Descriptor& folder, const char* name, unsigned char type)
{
    const auto modeOf = [&](int flags) {
        struct stat facts {};
        return ::fstatat(folder.get(), name, &facts, flags) == 0 ? facts.st_mode : 0;
    };
    const mode_t mode = type == DT_UNKNOWN ? modeOf(AT_SYMLINK_NOFOLLOW) : DTTOIF(type);
    return {.name = name, .kind = kindOf(S_ISLNK(mode) ? modeOf(0) : mode), .isLink = S_ISLNK(mode)};
}

Descriptor openForReading(const Path& path)
{
    return Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

std::optional<std::string> readToEnd(const Descriptor& file, std::size_t expectedSize, std::size_t sizeLimit,
                                     std::size_t spare)
{
    // With room for one byte more than expected, the first read also shows that the end was reached.
    std::string bytes;
    bytes.reserve(expectedSize + 1 + spare);
    bytes.resize(expectedSize + 1);
    std::size_t size = 0;
    ssize_t count = 0;
    do {
        if (size == bytes.size())
            bytes.resize(size + chunkSize);
        count = uninterrupted([&] { return ::read(file.get(), &bytes[size], bytes.size() - size); });
        if (count < 0 || (size += count) > sizeLimit)
            return std::nullopt;
    } while (count > 0 && size != expectedSize);
    bytes.resize(size);
    if (bytes.capacity() < size + spare)
        bytes.reserve(size + spare);
    return bytes;
}

bool writeAll(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = uninterrupted([&] { return ::write(file, bytes.data(), bytes.size()); });
        if (count <= 0)
            return false;
        bytes.remove_prefix(count);
    }
    return true;
}

bool copyContent(const Descriptor& from, const Descriptor& to)
{
    std::string chunk(chunkSize, '\0');
    for (;;) {
        const ssize_t count = uninterrupted([&] { return ::read(from.get(), chunk.data(), chunk.size()); });
        if (count <= 0)
            return count == 0;
        if (!writeAll(to.get(), std::string_view(chunk).substr(0, count)))
            return false;
    }
}

bool flush(const Descriptor& file)
{
    // EINVAL comes from a file system that has no way to flush.
    return file && (::fsync(file.get()) == 0 || errno == EINVAL);
}

/// Without `permissions` the file gets the user's default.
Descriptor createNew(const Path& file, std::optional<mode_t> permissions)
{
    const mode_t mode = permissions.value_or(DEFFILEMODE) & ACCESSPERMS;
    Descriptor created(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    // This undoes the umask. A volume without permissions refuses it, and is none the worse for that.
    if (created && permissions)
        ::fchmod(created.get(), mode);
    return created;
}

std::optional<mode_t> permissionsFor(const Path& file, FileMode mode)
{
    if (mode == FileMode::ownerOnly)
        return ownerOnlyMode;
    const auto old = statusOfEntry(file);
    return old && S_ISREG(old->st_mode) ? std::optional(old->st_mode) : std::nullopt;
}

/// Gives 0 or the number of the error.
int renameToFreeName(const Path& from, const Path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // Network and FUSE file systems do not know the flag.
    if (statusOfEntry(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

/// A folder that changes its parent has its ".." rewritten, which takes the permission to write to it.
bool renameReadOnlyFolder(const Path& from, const Path& to)
{
    const auto facts = statusOfEntry(from);
    if (!facts || !S_ISDIR(facts->st_mode) || ::chmod(from.c_str(), facts->st_mode | S_IWUSR) != 0)
        return false;
    const bool renamed = renameToFreeName(from, to) == 0;
    ::chmod((renamed ? to : from).c_str(), facts->st_mode);
    return renamed;
}

bool copyToFreeName(const Path& from, const Path& to)
{
    const Descriptor source = openForReading(from);
    struct stat facts {};
    if (!source || ::fstat(source.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || statusOfEntry(to))
        return false;

    const Path temporary = temporaryBeside(to);
    const Descriptor copy = createNew(temporary, facts.st_mode);
    if (!copy)
        return false;
    const bool whole = copyContent(source, copy);
    ::futimens(copy.get(), std::array{facts.st_atim, facts.st_mtim}.data());
    if (whole && flush(copy) && renameToFreeName(temporary, to) == 0) {
        // The new name has to be on its disk before the old one goes from the other.
        flush(openForReading(to.parent_path() / "."));
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

} // namespace

std::optional<FileStatus> status(const Path& path)
{
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return std::nullopt;
    return FileStatus{.kind = kindOf(facts.st_mode), .size = facts.st_size, .modified = facts.st_mtime};
}

std::int64_t creationTime(const Path& path)
{
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &facts) != 0)
        return 0;
    const bool hasBirthTime = (facts.stx_mask & STATX_BTIME) != 0 && facts.stx_btime.tv_sec != 0;
    return hasBirthTime ? facts.stx_btime.tv_sec : facts.stx_mtime.tv_sec;
}

std::u16string upperCaseName(const Path& name)
{
    // The order must not depend on the user's locale.
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::u16string units = toUtf16(name.native());
    for (char16_t& unit : units)
        unit = static_cast<char16_t>(unicode ? ::towupper_l(unit, unicode) : std::towupper(unit));
    return units;
}

std::optional<std::vector<FolderEntry>> listFolder(const Path& folder)
{
    const Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<FolderEntry> entries;
    const auto add = [&](const char* name, unsigned char type) {
        entries.push_back(describeEntry(opened, name, type));
    };
    if (!opened || !forEachEntry(opened, add))
        return std::nullopt;
    sortByName(entries);
    return entries;
}

std::optional<std::string> readFile(const Path& file, std::int64_t sizeLimit, std::size_t spare)
{
    const Descriptor opened = openForReading(file);
    struct stat facts {};
    if (!opened || ::fstat(opened.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size > sizeLimit)
        return std::nullopt;
    try {
        return readToEnd(opened, facts.st_size, sizeLimit, spare);
    } catch (const std::exception&) {
        // The file is larger than the memory.
        return std::nullopt;
    }
}

bool replaceFile(const Path& file, std::string_view bytes, FileMode mode)
{
    const Path target = withoutTrailingSeparator(file);
    const Path temporary = temporaryBeside(target);
    const Descriptor created = createNew(temporary, permissionsFor(target, mode));
    if (!created)
        return false;
    if (writeAll(created.get(), bytes) && flush(created) && ::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

bool replaceFileWith(const Path& file, const Path& finished)
{
    const Path source = withoutTrailingSeparator(finished);
    return flush(openForReading(source)) &&
           ::rename(source.c_str(), withoutTrailingSeparator(file).c_str()) == 0;
}

bool rename(const Path& from, const Path& to)
{
    const Path source = withoutTrailingSeparator(from);
    const Path target = withoutTrailingSeparator(to);
    const int error = renameToFreeName(source, target);
    return error == 0 || (error == EACCES && renameReadOnlyFolder(source, target));
}

bool moveFile(const Path& from, const Path& to)
{
    const Path source = withoutTrailingSeparator(from);
    const Path target = withoutTrailingSeparator(to);
    if (const int error = renameToFreeName(source, target); error != EXDEV)
        return error == 0;

    if (!copyToFreeName(source, target))
        return false;
    if (::unlink(source.c_str()) == 0 || errno == ENOENT)
        return true;
    ::unlink(target.c_str());
    return false;
}

std::string storableName(std::string_view name)
{
    // Linux could store a backslash, but the program's own paths take it for a separator.
    return storableName(name, {.forbidden = "/\\"});
}

std::string extractedName(std::string_view name)
{
    return std::string(name);
}

RawFile::~RawFile()
{
    if (isOpen())
        ::close(static_cast<int>(m_handle));
}

bool RawFile::open(const char* name, Opening opening) noexcept
{
    const Descriptor previous(static_cast<int>(m_handle));
    const int position = opening == Opening::append ? O_APPEND : O_TRUNC;
    m_handle = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | position, DEFFILEMODE);
    return isOpen();
}

bool RawFile::write(std::string_view bytes) const noexcept
{
    return isOpen() && writeAll(static_cast<int>(m_handle), bytes);
}

void createFolder(const char* name) noexcept
{
    ::mkdir(name, ACCESSPERMS);
}

} // namespace qorda::platform
