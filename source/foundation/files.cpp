/*
 * Translates between texts and platform paths and passes the file operations on to the platform
 * layer. The functions that take a name apart work on the text alone, without looking at the disk,
 * and accept both "/" and "\" on every system. Those that do look go through toPath first and
 * report a failure as none, false or 0. Only builtIn reads from Qt's resources instead.
 */
#include "foundation/files.h"

#include "platform/system.h"

#include <QFile>

#include <algorithm>

namespace qorda::files {

platform::Path toPath(const QString& path)
{
    // The system would stop reading at a NUL and act on another file than the one that was checked.
    if (path.contains(QChar::Null))
        return {};
    // A path made from plain char would be read in the system's code page on Windows; char8_t
    // marks the bytes as UTF-8 everywhere.
    const QByteArray utf8 = path.toUtf8();
    return std::u8string(utf8.begin(), utf8.end());
}

QString fromPath(const platform::Path& path)
{
    const std::u8string utf8 = path.u8string();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString name(const QString& path)
{
    // In "mods/a.zip" the last separator is at 4, so the name starts at 5. Without a separator
    // both searches give -1 and the whole text is the name; after a trailing separator the name is
    // empty.
    return path.sliced(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

QString parent(const QString& path)
{
    // "mods/a.zip" loses the five characters of its name and leaves "mods/", so parent and name
    // put together give the path again. A bare name has an empty parent.
    return path.chopped(name(path).size());
}

QString stem(const QString& path)
{
    const QString fileName = name(path);
    // "a.tar.gz" gives "a.tar". Without a dot the position is -1, for which left returns the whole
    // name.
    return fileName.left(fileName.lastIndexOf(u'.'));
}

QString extension(const QString& path)
{
    const QString fileName = name(path);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Without the check, -1 + 1 would slice from 0 and make "readme" its own extension.
    return dot < 0 ? QString() : fileName.sliced(dot + 1).toLower();
}

bool isPlainName(const QString& name)
{
    // "a/b" fails because its name is only "b". A backslash is refused on every system, even where
    // it could be part of a file name.
    return !name.isEmpty() && name != "." && name != ".." && files::name(name) == name;
}

QString storableName(const QString& name)
{
    return QString::fromStdString(platform::storableName(name.toStdString()));
}

bool exists(const QString& path)
{
    return platform::status(toPath(path)).has_value();
}

bool isFolder(const QString& path)
{
    const auto status = platform::status(toPath(path));
    return status && status->kind == platform::EntryKind::folder;
}

std::optional<qint64> size(const QString& path)
{
    const auto status = platform::status(toPath(path));
    if (!status || status->kind != platform::EntryKind::file)
        return std::nullopt;
    return status->size;
}

bool hasContent(const QString& path)
{
    // Kind and size come from one look, so they describe the same entry even if the file is being
    // replaced meanwhile.
    const auto facts = status(path);
    return facts && hasContent(*facts);
}

bool hasContent(const platform::FileStatus& status)
{
    return status.kind == platform::EntryKind::file && status.size > 0;
}

qint64 localModificationTime(const QString& path)
{
    const auto facts = status(path);
    return facts ? localTime(facts->modified) : 0;
}

std::optional<platform::FileStatus> status(const QString& path)
{
    return platform::status(toPath(path));
}

qint64 localTime(std::int64_t modified)
{
    return platform::localWallClock(modified);
}

std::optional<QStringList> list(const QString& folder, platform::EntryKind kind)
{
    const auto entries = platform::listFolder(toPath(folder));
    if (!entries)
        return std::nullopt;

    // The entries are filtered but not sorted here; their order is the one in which
    // platform::listFolder gives them.
    QStringList names;
    for (const platform::FolderEntry& entry : *entries) {
        if (entry.kind == kind)
            names.append(fromPath(entry.name));
    }
    return names;
}

QStringList filesIn(const QString& folder)
{
    return list(folder, platform::EntryKind::file).value_or(QStringList());
}

QStringList foldersIn(const QString& folder)
{
    return list(folder, platform::EntryKind::folder).value_or(QStringList());
}

std::optional<QByteArray> read(const QString& file, qint64 sizeLimit)
{
    const auto bytes = platform::readFile(toPath(file), sizeLimit);
    if (!bytes)
        return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

QByteArray builtIn(const QString& name)
{
    QFile file(":/" + name);
    // A missing resource gives empty bytes, which the caller cannot tell from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool replace(const QString& file, const QByteArray& bytes, FileMode mode)
{
    return platform::replaceFile(toPath(file), {bytes.constBegin(), bytes.constEnd()}, mode);
}

bool replaceWith(const QString& file, const QString& finished)
{
    return platform::replaceFileWith(toPath(file), toPath(finished));
}

bool rename(const QString& from, const QString& to)
{
    return platform::rename(toPath(from), toPath(to));
}

bool remove(const QString& path)
{
    return platform::removeTree(toPath(path));
}

} // namespace qorda::files
