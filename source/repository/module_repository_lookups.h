#pragma once

#include "repository/module_repository.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// The loaded mod indexes and the searches in them, for any thread. A search gives the first match: indexes
/// in the order of loading, mods newest first, files in document order.
namespace qorda::repository {

/// Keeps its record alive and as it was loaded, also through a reload. Null for "none".
using ModRef = std::shared_ptr<mod>;

/// Guards the set of loaded indexes and the fields of their records that say so. It comes before the mod
/// model's lock, and is never held during a transfer.
inline std::recursive_mutex repoMutex;

/// Set for the rest of the run once a newer build of the program is announced; no index is loaded after that.
inline std::atomic<bool> updateAvailable = false;

/// A mod index with its lookup tables, which are made before the index is published.
class LoadedIndex {
public:
    LoadedIndex(QString address, repo_mods content);
    LoadedIndex(const LoadedIndex&) = delete;
    LoadedIndex& operator=(const LoadedIndex&) = delete;

    const QString& address() const { return m_address; }
    const repo_info& info() const { return m_content.repo_info; }
    QList<mod>& mods() { return m_content.mods; }

    mod* byId(qint64 id) const { return m_byId.value(id); }
    /// Only among the mods whose own source is that of the index.
    mod* ownById(qint64 id) const;
    mod* byFolderName(const QString& lowerCaseName) const { return m_byFolderName.value(lowerCaseName); }
    /// What a search of the list looks at in the mod at that position: its author, name, tags and translated
    /// tags, folded for a comparison without regard to case (`text::appendFolded`), with blanks between.
    std::string_view searchText(qsizetype position) const;

    /// The revision of the mod model that the `installed` marks stand for; 0 for none. Guarded by
    /// `repoMutex`.
    quint64 markedRevision = 0;

private:
    void foldSearchTexts();
    void fillIdTables();
    void fillFolderTable();

    QString m_address;
    repo_mods m_content;
    QHash<qint64, mod*> m_byId;
    QHash<qint64, mod*> m_shadowedOwnById; ///< Own mods behind a newer, foreign one with the same id.
    QHash<QString, mod*> m_byFolderName;
    /// Of all mods in one piece, which a search reads many times sooner than the records' own texts.
    std::string m_searchTexts;
    std::vector<std::size_t> m_searchTextEnds;
};

using IndexRef = std::shared_ptr<LoadedIndex>;

/// Takes the place of an index with the same address.
void publishIndex(IndexRef index);
void clearIndexes();
std::vector<IndexRef> loadedIndexes();
/// Grows whenever an index is published or they are cleared.
quint64 indexesRevision();

/// By the source key of the index.
ModRef getMod(const QString& source, qint64 id);
/// The link's source must be both that of the index and the mod's own.
ModRef findModByID(const QString& link);
/// The same without its log line, for those who ask again and again.
ModRef findModByLink(const QString& link);
/// Whatever the letter case. The empty name matches nothing.
ModRef getModByFoldername(const QString& folderName);
QString getLinkByFoldername(const QString& folderName);
/// That link, which is newer than any that a record or a pack remembers; without one, `remembered`.
QString currentLink(const QString& folderName, const QString& remembered);

QList<file> getFiles(const ModRef& record);
/// File id 0 means the mod's only file.
std::optional<file> getFileByID(const ModRef& record, qint64 fileId);
std::optional<file> firstDownloadableFile(const ModRef& record);

bool canDownloadFile(const file& archive);
/// The number of files that can be downloaded; 0 for anything but the type "mod".
int canDownloadMod(const ModRef& record);
/// With a file id 1 or 0, without one as `canDownloadMod`.
int canDownloadModByID(const QString& source, qint64 id, qint64 fileId = 0);

} // namespace qorda::repository
