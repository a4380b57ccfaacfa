#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"

#include <algorithm>
#include <functional>

namespace qorda::misc {
namespace {

bool isSeparator(QChar character)
{
    return character == u'/' || character == u'\\';
}

bool isNetworkPath(const QString& path)
{
    return path.size() > 2 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

QString orSystemSeparator(const QString& delimiter)
{
    return delimiter.isEmpty() ? QString(QChar(platform::pathSeparator)) : delimiter;
}

void forEachFileBelow(const platform::Path& folder, const std::function<void(const platform::Path&)>& visit)
{
    const auto entries = platform::listFolder(folder);
    if (!entries) {
        debugger::add("          ERROR: could not examine directory ", path(files::fromPath(folder)));
        return;
    }
    for (const platform::FolderEntry& entry : *entries) {
        if (entry.kind == platform::EntryKind::file)
            visit(folder / entry.name);
        else if (entry.kind == platform::EntryKind::folder && !entry.isLink)
            forEachFileBelow(folder / entry.name, visit);
    }
}

bool holdsGame(const QString& folder)
{
    constexpr const char* executables[] = {"Velmora.exe", "VelmoraLauncher.exe", "Velmora"};
    return files::isFolder(folder + "res") &&
           std::ranges::any_of(executables, [&](const char* name) { return files::size(folder + name) > 1; });
}

bool isWritable(const QString& folder)
{
    const QString probe = folder + "QORDA.tmp";
    if (!files::replace(probe, {}))
        return false;
    files::remove(probe);
    return true;
}

// What `path` does for a separator of one character, in one pass: the loads of a library normalise several
// paths for each mod.
QString withSeparator(const QString& path, QChar separator)
{
    // At most a leading separator for a network path and a trailing one are added.
    QString normalised(path.size() + 2, Qt::Uninitialized);
    QChar* end = normalised.data();
    if (separator == u'\\' && isNetworkPath(path))
        *end++ = separator;
    // The empty component before a leading separator is the root, and stays.
    if (path.isEmpty() || isSeparator(path.front()))
        *end++ = separator;
    bool inComponent = false;
    for (const QChar character : path) {
        if (!isSeparator(character))
            *end++ = character;
        else if (inComponent)
            *end++ = separator;
        inComponent = !isSeparator(character);
    }
    if (inComponent)
        *end++ = separator;
    normalised.truncate(end - normalised.constData());
    return normalised;
}

} // namespace

QString path(const QString& path, const QString& delimiter)
{
    if (delimiter.size() <= 1)
        return withSeparator(path, delimiter.isEmpty() ? QChar(platform::pathSeparator) : delimiter.front());

    // A longer delimiter is taken as it is given.
    const QString& separator = delimiter;
    QString normalised;
    normalised.reserve(path.size() + 1);
    qsizetype start = 0;
    for (qsizetype end = 0; end <= path.size(); ++end) {
        if (end < path.size() && !isSeparator(path[end]))
            continue;
        // The empty component before a leading separator is the root, and stays.
        if (end > start || end == 0)
            normalised.append(path.constData() + start, end - start).append(separator);
        start = end + 1;
    }
    return normalised;
}

QString getFolderName(const QString& path)
{
    return files::name(misc::path(path).chopped(1));
}

bool CreateDirectory(const QString& path, const QString& delimiter)
{
    const QString separator = orSystemSeparator(delimiter);
    const QString folder = misc::path(path, separator);
    if (files::isFolder(folder))
        return true;

    for (qsizetype end = folder.indexOf(separator); end >= 0; end = folder.indexOf(separator, end + 1)) {
        const QString level = folder.first(end + separator.size());
        if (!files::isFolder(level)) {
            debugger::add("misc::CreateDirectory(", level, ")");
            platform::createFolder(level.toUtf8().constData());
        }
    }
    return files::isFolder(folder);
}

qint64 getDirectorySize(const QString& folder)
{
    qint64 sum = 0;
    forEachFileBelow(files::toPath(path(folder)), [&](const platform::Path& file) {
        sum += platform::status(file).value_or(platform::FileStatus()).size;
    });
    return sum;
}

QStringList listFilesRecursive(const QString& folder)
{
    const platform::Path root = files::toPath(path(folder));
    QStringList found;
    forEachFileBelow(root, [&](const platform::Path& file) {
        found.append(QString::fromStdU16String(file.lexically_relative(root).generic_u16string()));
    });
    return found;
}

GameFolderCheck checkGameDirectory(const QString& path)
{
    if (path.isEmpty() || !files::isFolder(path))
        return GameFolderCheck::notAGameFolder;
    if (main::testMode)
        return GameFolderCheck::usable;

    const QString folder = misc::path(path);
    if (!holdsGame(folder))
        return GameFolderCheck::notAGameFolder;
    return isWritable(folder) ? GameFolderCheck::usable : GameFolderCheck::notWritable;
}

bool extractBinary(const QString& file, const QByteArray& data, Overwrite overwrite)
{
    if (data.isEmpty() || (overwrite == Overwrite::no && files::exists(file)))
        return false;
    return files::replace(file, data);
}

} // namespace qorda::misc
