/*
 * Keeps the loaded mod indexes in one list and answers lookups by source and id, link or folder
 * name across them. Building a `LoadedIndex` fills its tables and search texts up front, so that a
 * lookup is a walk over the indexes with a table search in each. `repoMutex` guards the list and
 * its revision; `firstMatch` holds it while searching and has released it before `getFiles` takes
 * it again to fetch a record's files. Where several indexes match, the one earliest in the list
 * wins. Lookups that find nothing give null, an empty value or 0.
 */
#include "repository/module_repository_lookups.h"

#include "foundation/module_debugger.h"
#include "foundation/text.h"
#include "foundation/threads.h"

#include <algorithm>
#include <span>

namespace qorda::repository {
namespace {

/// An index of fewer records than this is quicker done on one thread than handed over in parts.
constexpr qsizetype recordsWorthAThread = 1024;

/// Runs both, beside each other where the index is large enough for that to pay, else one after the other.
void runBesideFor(qsizetype records, const std::function<void()>& aside, const std::function<void()>& here)
{
    // 1023 records run both here, `aside` first; 1024 go to `runBeside`. Callers may rely on
    // neither order, so the two must not write to the same data.
    if (records < recordsWorthAThread) {
        aside();
        here();
    } else {
        threads::runBeside(aside, here);
    }
}

// Guarded by `repoMutex`. The order decides which index answers when several could.
std::vector<IndexRef> repoMods;
// Also guarded by `repoMutex`. It rises with each publishing and clearing, so an unchanged number
// means an unchanged list.
quint64 revision = 1;

ModRef firstMatch(const auto& search)
{
    const std::scoped_lock lock(repoMutex);
    for (const IndexRef& index : repoMods) {
        if (mod* found = search(*index))
            return {index, found};
    }
    return nullptr;
}

// Searches the list that `getFiles` hands out, so `matches` runs without the lock. A null record
// has no files and gives nothing.
std::optional<file> firstFile(const ModRef& record, const auto& matches)
{
    const QList<file> archives = getFiles(record);
    const auto found = std::ranges::find_if(archives, matches);
    return found == archives.end() ? std::nullopt : std::optional(*found);
}

/// Leaves the first of several mods with the same key.
template <class Key>
mod* insertFirst(QHash<Key, mod*>& table, const Key& key, mod& record)
{
    // A new key gets a null entry here, so one search of the table serves both the test and the
    // insertion. The caller learns from the returned pointer whether its own record was taken.
    mod*& entry = table[key];
    if (!entry)
        entry = &record;
    return entry;
}

/// Most folder names are in lower case already; those share their text with the record.
QString lowerCase(const QString& text)
{
    return text.isLower() ? text : text.toLower();
}

/// The search texts of some records in one piece, and where each of them ends in it.
void foldInto(std::span<const mod> records, std::string& texts, std::vector<std::size_t>& ends)
{
    // Nearly every character folds into one byte; growing by doubling would copy the texts again and again.
    qsizetype characters = 0;
    // Counts one space after each text: an author and a name of 3 characters each and two tags of
    // 2 make 3 + 3 + 2 + 3 + 3 = 14. It only sizes the reservation, so a character that folds into
    // more bytes costs at most a reallocation.
    for (const mod& record : records) {
        characters += record.author.size() + record.name.size() + 2;
        for (const QStringList& tags : {record.tags, record.tagsLocalized}) {
            for (const QString& tag : tags)
                characters += tag.size() + 1;
        }
    }
    texts.reserve(texts.size() + characters);
    ends.reserve(ends.size() + records.size());
    for (const mod& record : records) {
        // The space keeps the end of one text from running into the start of the next.
        for (const QString& text : {record.author, record.name}) {
            text::appendFolded(texts, text);
            texts += ' ';
        }
        for (const QStringList& tags : {record.tags, record.tagsLocalized}) {
            for (const QString& tag : tags) {
                text::appendFolded(texts, tag);
                texts += ' ';
            }
        }
        ends.push_back(texts.size());
    }
}

} // namespace

// The tables point at the records in the list of mods, so that list must not be resized or
// reordered afterwards. A large index is split into four pieces of work: two halves of the search
// texts, the id tables and the folder table.
LoadedIndex::LoadedIndex(QString address, repo_mods content)
    : m_address(std::move(address)), m_content(std::move(content))
{
    // Each only reads the records and fills members of its own, and each took about as long as the others.
    const qsizetype records = m_content.mods.size();
    const auto fillIds = [this] { fillIdTables(); };
    const auto fillFolders = [this] { fillFolderTable(); };
    const auto fillTables = [&] { runBesideFor(records, fillIds, fillFolders); };
    const auto foldTexts = [this] { foldSearchTexts(); };
    runBesideFor(records, foldTexts, fillTables);
}

void LoadedIndex::foldSearchTexts()
{
    const std::span<const mod> records(m_content.mods.constData(), m_content.mods.size());
    // Of 5 records, 2 go straight into the members and 3 into the local texts, so the halves share
    // no output.
    const std::size_t half = records.size() / 2;
    std::string laterTexts;
    std::vector<std::size_t> laterEnds;
    const auto foldLater = [&] { foldInto(records.subspan(half), laterTexts, laterEnds); };
    const auto foldFirst = [&] { foldInto(records.first(half), m_searchTexts, m_searchTextEnds); };
    runBesideFor(static_cast<qsizetype>(records.size()), foldLater, foldFirst);

    // Ends of the later half count from its own start and must be shifted. If the first half takes
    // 22 bytes, later ends of 8 and 15 become 30 and 37. The size has to be read before the texts
    // are joined.
    const std::size_t offset = m_searchTexts.size();
    m_searchTexts.reserve(offset + laterTexts.size());
    m_searchTexts += laterTexts;
    m_searchTextEnds.reserve(records.size());
    for (const std::size_t end : laterEnds)
        m_searchTextEnds.push_back(offset + end);
}

void LoadedIndex::fillIdTables()
{
    m_byId.reserve(mods().size());
    for (mod& record : mods()) {
        // A record that lost its id to an earlier one is kept aside if it has the index's own
        // source. In an index of source `a`, records `b/7` and then `a/7` leave `b/7` in the first
        // table and `a/7` in the second.
        if (insertFirst(m_byId, record.id, record) != &record && record.source == info().source)
            insertFirst(m_shadowedOwnById, record.id, record);
    }
}

void LoadedIndex::fillFolderTable()
{
    m_byFolderName.reserve(mods().size());
    for (mod& record : mods()) {
        for (const file& archive : std::as_const(record.files)) {
            // Keys are in lower case, so a name must be lowered before it is looked up. Archives
            // without a folder name are left out, as they would all share the empty key.
            if (!archive.foldername.isEmpty())
                insertFirst(m_byFolderName, lowerCase(archive.foldername), record);
        }
    }
}

mod* LoadedIndex::ownById(qint64 id) const
{
    mod* const first = byId(id);
    // The second table is needed only when the first record with this id comes from another
    // source; without an entry there, the result is null.
    return first && first->source == info().source ? first : m_shadowedOwnById.value(id);
}

std::string_view LoadedIndex::searchText(qsizetype position) const
{
    // A text starts where the one before it ends: with ends 10 and 22, position 1 gives 12 bytes
    // from 10, its last space included. `at` throws for a position outside the index. The view
    // points into the index and must not outlive it.
    const std::size_t start = position == 0 ? 0 : m_searchTextEnds.at(position - 1);
    return std::string_view(m_searchTexts).substr(start, m_searchTextEnds.at(position) - start);
}

void publishIndex(IndexRef index)
{
    const std::scoped_lock lock(repoMutex);
    // An index with a known address is replaced where it stands and so keeps its rank in lookups;
    // a new one goes last.
    const auto earlier = std::ranges::find(repoMods, index->address(), &LoadedIndex::address);
    if (earlier == repoMods.end())
        repoMods.push_back(std::move(index));
    else
        *earlier = std::move(index);
    ++revision;
}

void clearIndexes()
{
    const std::scoped_lock lock(repoMutex);
    repoMods.clear();
    ++revision;
}

quint64 indexesRevision()
{
    const std::scoped_lock lock(repoMutex);
    return revision;
}

std::vector<IndexRef> loadedIndexes()
{
    const std::scoped_lock lock(repoMutex);
    return repoMods;
}

ModRef getMod(const QString& source, qint64 id)
{
    // Compares the source of the index, not that of the record: `byId` may give a record from
    // another source that came first with this id. `findModByLink` uses `ownById` and passes over
    // such a record.
    return firstMatch(
        [&](const LoadedIndex& index) { return index.info().source == source ? index.byId(id) : nullptr; });
}

ModRef findModByID(const QString& link)
{
    debugger::add("repository::findModByID(", link, ")");
    return findModByLink(link);
}

ModRef findModByLink(const QString& link)
{
    // Only the source and the id count here; a file id in the link is ignored.
    const auto wanted = downloadRequest::fromLink(link);
    // A mod without any link must not be taken for an entry that lacks its source and id.
    if (link.isEmpty())
        return nullptr;
    return firstMatch([&](const LoadedIndex& index) {
        return index.info().source == wanted.source ? index.ownById(wanted.id) : nullptr;
    });
}

ModRef getModByFoldername(const QString& folderName)
{
    return firstMatch(
        [name = folderName.toLower()](const LoadedIndex& index) { return index.byFolderName(name); });
}

QString getLinkByFoldername(const QString& folderName)
{
    const ModRef record = getModByFoldername(folderName);
    // The record may have several archives, so the one with this folder name is sought again. With
    // no record there is no archive either, which keeps the null record from being dereferenced
    // below.
    const auto archive = firstFile(record, [name = folderName.toLower()](const file& candidate) {
        return candidate.foldername.toLower() == name;
    });
    return archive ? downloadRequest{record->source, record->id, archive->fileid}.link() : QString();
}

QString currentLink(const QString& folderName, const QString& remembered)
{
    const QString offered = getLinkByFoldername(folderName);
    return offered.isEmpty() ? remembered : offered;
}

QList<file> getFiles(const ModRef& record)
{
    if (!record)
        return {};
    const std::scoped_lock lock(repoMutex);
    return record->files;
}

std::optional<file> getFileByID(const ModRef& record, qint64 fileId)
{
    // An id of 0 stands for no particular file and is answered only if the record has exactly one;
    // with two or more, the choice would be ambiguous.
    if (fileId != 0)
        return firstFile(record, [&](const file& candidate) { return candidate.fileid == fileId; });
    const QList<file> archives = getFiles(record);
    return archives.size() == 1 ? std::optional(archives.first()) : std::nullopt;
}

std::optional<file> firstDownloadableFile(const ModRef& record)
{
    return firstFile(record, canDownloadFile);
}

bool canDownloadFile(const file& archive)
{
    return !archive.url.isEmpty();
}

int canDownloadMod(const ModRef& record)
{
    if (!record || record->type != "mod")
        return 0;
    const QList<file> archives = getFiles(record);
    return static_cast<int>(std::ranges::count_if(archives, canDownloadFile));
}

int canDownloadModByID(const QString& source, qint64 id, qint64 fileId)
{
    const ModRef record = getMod(source, id);
    if (!record) {
        debugger::add("repository::canDownloadModByID() - Could not find mod ", source, "-", id);
        return 0;
    }

    const int downloadable = canDownloadMod(record);
    if (fileId == 0)
        return downloadable;
    const auto archive = getFileByID(record, fileId);
    // The count is tested too because it is 0 for a record whose type is not `mod`, whatever its
    // files. With three files of which two have an address, a file id of 0 gives 2, and the id of
    // the third gives 0.
    return downloadable > 0 && archive && canDownloadFile(*archive) ? 1 : 0;
}

} // namespace qorda::repository
