#include "platform/files.h"
#include "platform/linux/descriptor.h"
#include "platform/linux/folder_reader.h"
#include "platform/names.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qorda::platform {
namespace {

enum class Outcome { done, enter, failed };

/// What a walk does to the entry `name` of the open folder `parent`.
struct Treatment {
    Outcome (*visit)(int parent, const char* name);
    bool (*leave)(int parent, const char* name); ///< After the content of a folder that was entered.
};

/// Walks a tree with one open folder and no paths, so that neither the limit on descriptors nor the one on
/// the length of a path bounds the depth, and a link that is slipped in meanwhile leads nowhere.
class TreeWalk {
public:
    explicit TreeWalk(const Treatment& treatment) : m_treatment(treatment) {}

    /// Goes on after an entry that fails, and then gives false.
    bool run(const Path& top)
    {
        m_folder = Descriptor(::open((top.parent_path() / ".").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!m_folder || !namesAnEntry(top))
            return false;
        m_levels.push_back({.identity = identityOf(m_folder), .pending = {top.filename()}});

        for (;;) {
            if (!m_levels.back().pending.empty())
                visitNext();
            else if (m_levels.size() == 1)
                return m_succeeded;
            else if (!ascend())
                return false;
        }
    }

private:
    using Identity = std::pair<dev_t, ino_t>;

    struct Level {
        std::string name;
        Identity identity;
        std::vector<std::string> pending;
    };

    static Identity identityOf(const Descriptor& folder)
    {
        struct stat facts {};
        ::fstat(folder.get(), &facts);
        return {facts.st_dev, facts.st_ino};
    }

    void visitNext()
    {
        const std::string name = std::move(m_levels.back().pending.back());
        m_levels.back().pending.pop_back();
        const Outcome outcome = m_treatment.visit(m_folder.get(), name.c_str());
        if (outcome == Outcome::failed || (outcome == Outcome::enter && !descend(name)))
            m_succeeded = false;
    }

    bool descend(const std::string& name)
    {
        Descriptor child(
            ::openat(m_folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Level level{.name = name, .identity = identityOf(child)};
        if (!child ||
            !forEachEntry(child, [&](const char* entry, int) { level.pending.emplace_back(entry); }))
            return false;
        m_levels.push_back(std::move(level));
        m_folder = std::move(child);
        return true;
    }

    bool ascend()
    {
        const std::string name = std::move(m_levels.back().name);
        m_levels.pop_back();
        m_folder = Descriptor(::openat(m_folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        // If somebody has moved the folder meanwhile, ".." is a place where we have no business.
        if (!m_folder || identityOf(m_folder) != m_levels.back().identity)
            return false;
        if (!m_treatment.leave(m_folder.get(), name.c_str()))
            m_succeeded = false;
        return true;
    }

    Treatment m_treatment;
    Descriptor m_folder{-1};
    std::vector<Level> m_levels;
    bool m_succeeded = true;
};

std::optional<mode_t> modeOf(int parent, const char* name)
{
    struct stat facts {};
    return ::fstatat(parent, name, &facts, AT_SYMLINK_NOFOLLOW) == 0 ? std::optional(facts.st_mode)
                                                                     : std::nullopt;
}

bool grantToOwner(int parent, const char* name, mode_t mode)
{
    const mode_t wanted = (mode & ACCESSPERMS) | (S_ISDIR(mode) ? S_IRWXU : S_IRUSR | S_IWUSR);
    return wanted == (mode & ALLPERMS) || ::fchmodat(parent, name, wanted, AT_SYMLINK_NOFOLLOW) == 0;
}

bool removeEmptyFolder(int parent, const char* name)
{
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

Outcome removeEntry(int parent, const char* name)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || removeEmptyFolder(parent, name))
        return Outcome::done;
    // The system looks at the content last. Any other error says that the folder would stay even when empty,
    // as a mount point or an entry of a protected folder does, and then its content stays too.
    if (errno != ENOTEMPTY && errno != EEXIST)
        return Outcome::failed;
    if (const auto mode = modeOf(parent, name))
        grantToOwner(parent, name, *mode);
    return Outcome::enter;
}

Outcome sanitiseEntry(int parent, const char* name)
{
    const auto mode = modeOf(parent, name);
    if (!mode)
        return Outcome::failed;
    if (!S_ISREG(*mode) && !S_ISDIR(*mode))
        return removeEntry(parent, name);
    if (!grantToOwner(parent, name, *mode))
        return Outcome::failed;
    return S_ISDIR(*mode) ? Outcome::enter : Outcome::done;
}

} // namespace

bool removeTree(const Path& path)
{
    const Path top = withoutTrailingSeparator(path);
    if (!modeOf(AT_FDCWD, top.c_str()))
        return errno == ENOENT || errno == ENOTDIR;
    return TreeWalk({.visit = removeEntry, .leave = removeEmptyFolder}).run(top);
}

bool sanitiseTree(const Path& folder)
{
    const Path top = withoutTrailingSeparator(folder);
    return S_ISDIR(modeOf(AT_FDCWD, top.c_str()).value_or(0)) &&
           TreeWalk({.visit = sanitiseEntry, .leave = [](int, const char*) { return true; }}).run(top);
}

} // namespace qorda::platform
