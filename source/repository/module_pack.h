#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

/// Mod packs: lists of mods with their download links, kept in ".vlmmp" files.
namespace qorda::pack {

inline constexpr QLatin1String fileExtension("vlmmp");

struct packItem {
    QString id;
    QString name;
    QString download; ///< A download link, or empty.

    bool operator==(const packItem&) const = default;
};

struct pack {
    QString name;
    QString author;
    QList<packItem> items;    ///< A file may hold the same id twice.
    mutable std::mutex mutex; ///< Guards `items`.
};

/// A pack is live from `create` or `open` until `free`.
using Handle = std::shared_ptr<pack>;

Handle create(const QString& name, const QString& author);
bool isPack(const Handle& handle);
void free(const Handle& handle);

bool isPackFile(const QString& path);
/// Null when the file cannot be read, is not JSON or has absurdly many items.
Handle open(const QString& file);
/// False, with an existing file left whole, when it cannot be written.
[[nodiscard]] bool save(const pack& content, const QString& file);

QString getName(const pack& content);
void setName(pack& content, const QString& name);
QString getAuthor(const pack& content);
void setAuthor(pack& content, const QString& author);
QList<packItem> getItems(const pack& content);

/// Appends the item, or overwrites the first one that has its id in any letter case. True when it appended.
bool addItem(pack& content, const packItem& item);
/// Removes the first item that has the id in any letter case.
void removeItem(pack& content, const QString& id);
/// Tells two items with the same id apart.
void removeItemAt(pack& content, qsizetype position);

} // namespace qorda::pack
