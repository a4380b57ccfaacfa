#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// The installed mods. Only the work queue's worker changes the model; everybody else, on any thread, gets
/// copies of its records, which are cheap and stay as they are whatever happens to the mod afterwards.
namespace qorda::mods {

struct author {
    QString name;
    QString role;
    QString text;
    qint64 vlnetId = 0; ///< The author's number on the community site.
    qint64 steamId = 0;
    QString steamProfile;

    bool operator==(const author&) const = default;
};

/// Only passes through the cache.
struct dependency {
    QString mod;
    qint64 version = 0;
    qint64 steamId = 0;
    qint64 vlnetId = 0;
    bool exactMatch = false;

    bool operator==(const dependency&) const = default;
};

/// One choice of a "table" setting.
struct tableValue {
    QString text;
    QString value; ///< A Lua literal.

    bool operator==(const tableValue&) const = default;
};

/// A user setting that "mod.lua" declares.
struct modLuaSetting {
    QString key;
    qint64 order = 0;
    QString type; ///< "boolean", "string", "number" or "table".
    QString name;
    QString Default; ///< A boolean is "1" or "0".
    /// A text default whose bytes are not UTF-8, or that holds U+FFFD, as the Lua literal that keeps them.
    QString defaultLiteral;
    QStringList tableDefaults; ///< Lua literals.
    QString description;
    QString image; ///< Relative to the mod's folder.
    double min = -2147483648.0;
    double max = 2147483647.0;
    QList<tableValue> tableValues;
    bool multiSelect = true;
    qint64 im = 0; ///< Without meaning; the cache format has it.

    bool operator==(const modLuaSetting&) const = default;
};

struct backup {
    qint64 time = 0; ///< UTC.
    QString filename;

    bool operator==(const backup&) const = default;
};

/// What the program itself knows about a mod. Times are seconds since 1970.
struct aux {
    QString type; ///< "mod" or "dlc".
    bool isVanilla = false;
    qint64 luaDate = 0; ///< When the "mod.lua" that was last read had been changed, by the local clock.
    QString luaLanguage;
    qint64 installDate = 0;     ///< UTC.
    qint64 repoTimeChanged = 0; ///< Of the repository entry that the mod was downloaded from.
    qint64 vlnetID = 0;
    qint64 workshopID = 0;
    QString installSource; ///< A download link.
    qint64 sv = 0;         ///< The build that last read "mod.lua".
    bool hidden = false;
    mods::backup backup;
    bool luaParseError = false;

    bool operator==(const aux&) const = default;
};

struct mod {
    /// The key in the model: the folder's name, "*<item>_1" for a workshop item, "?<name>" in the staging
    /// area.
    QString vlm_id;
    QString name;
    qint64 majorVersion = 0;
    qint64 minorVersion = 0;
    QString version;
    QString severityAdd;
    QString severityRemove;
    QString description;
    QList<author> authors;
    QStringList tags;
    qint64 minGameVersion = 0;
    QList<dependency> dependencies;
    QString url;
    QList<modLuaSetting> settings;
    mods::aux aux;

    bool operator==(const mod&) const = default;
};

/// Such as "someauthor_nice_bridge_2".
bool isValidID(const QString& id);
/// Digits only.
bool isWorkshopID(const QString& name);
bool isVanillaMod(const QString& id);

/// Where a key says that its mod lives.
enum class Origin { gameFolder, workshop, staging };
Origin originOf(const QString& key);
QString workshopKey(const QString& itemNumber);
QString stagingKey(const QString& folderName);
/// The name of the folder that a key stands for.
QString folderNameOf(const QString& key);

/// The folder of a mod in the game folder in use, with a separator at its end.
QString getModFolder(const QString& id, const QString& type);

/// Gives a record its version, and the name and author that "mod.lua" did not give, from its id.
void fillInfoFromID(mod& record);
QString generateID(const mod& record);

qsizetype getAuthorCount(const mod& record);
std::optional<author> getAuthor(const mod& record, qsizetype index);
QString getAuthorsString(const mod& record);
qsizetype getTagCount(const mod& record);
QString getTag(const mod& record, qsizetype index);
QString getTagsString(const mod& record);

/// The address that the record names, else its page on the community site or in the workshop, else none.
QString getWebPage(const mod& record);

bool canUninstall(const mod& record);
bool canBackup(const mod& record);

std::optional<mod> findMod(const QString& key);
/// In the order of their keys.
QList<mod> allMods();
bool isInstalled(const QString& id);
/// Whether an installed mod came from, or belongs to, that item of a repository source.
bool isInstalledByRemote(const QString& source, qint64 id);
/// Grows with every change of the model, and is never 0.
quint64 modelRevision();

/// Empties the model and clears `libraryLoaded`.
void freeAll();

} // namespace qorda::mods
