#include "repository/module_repository_formats.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/module_locale.h"
#include "foundation/text.h"
#include "foundation/threads.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace qorda::repository {
namespace {

void readShared(json::Reader& reader, QString& field);
void readSharedList(json::Reader& reader, QStringList& list);
void readPageAddress(json::Reader& reader, Address& field);
void readThumbnailAddress(json::Reader& reader, Address& field);
void readFileAddress(json::Reader& reader, Address& field);
void readModList(json::Reader& reader, QList<mod>& list);

} // namespace
} // namespace qorda::repository

namespace qorda::json {

using namespace repository;

template <>
inline constexpr auto members<repo_info> = std::tuple{
    Member{"name", &repo_info::name},
    Member{"source", &repo_info::source},
    Member{"description", &repo_info::description},
    Member{"maintainer", &repo_info::maintainer},
    Member{"url", &repo_info::url},
    Member{"info_url", &repo_info::info_url},
    Member{"changed", &repo_info::changed},
};

template <>
inline constexpr auto members<repository::qorda> = std::tuple{
    Member{"build", &repository::qorda::build},
    Member{"version", &repository::qorda::version},
    Member{"url", &repository::qorda::url},
};

template <>
inline constexpr auto members<repo_link> = std::tuple{
    Member{"url", &repo_link::url},
    Member{"age", &repo_link::age},
    Member{"enc", &repo_link::enc},
};

template <>
inline constexpr auto members<main_json> = std::tuple{
    Member{"repository", &main_json::repository},
    Member{"QORDA", &main_json::QORDA},
    Member{"mods", &main_json::mods},
};

template <>
inline constexpr auto members<file> = std::tuple{
    Member{"fileid", &file::fileid},
    Member{"filename", &file::filename},
    Member{"url", &file::url, readFileAddress},
    Member{"timechanged", &file::timechanged},
    Member{"foldername", &file::foldername},
};

template <>
inline constexpr auto members<mod> = std::tuple{
    Member{"source", &mod::source, readShared},
    Member{"id", &mod::id},
    Member{"name", &mod::name},
    Member{"author", &mod::author, readShared},
    Member{"authorid", &mod::authorid},
    Member{"version", &mod::version, readShared},
    Member{"type", &mod::type, readShared},
    Member{"url", &mod::url, readPageAddress},
    Member{"thumbnail", &mod::thumbnail, readThumbnailAddress},
    Member{"timecreated", &mod::timecreated},
    Member{"timechanged", &mod::timechanged},
    Member{"files", &mod::files},
    Member{"tags", &mod::tags, readSharedList},
    Member{"tagsLocalized", &mod::tagsLocalized},
    Member{"installSource", &mod::installSource},
    Member{"installed", &mod::installed},
};

template <>
inline constexpr auto members<repo_mods> = std::tuple{
    Member{"repo_info", &repo_mods::repo_info},
    Member{"mod_base_url", &repo_mods::mod_base_url},
    Member{"file_base_url", &repo_mods::file_base_url},
    Member{"thumbnail_base_url", &repo_mods::thumbnail_base_url},
    Member{"mods", &repo_mods::mods, readModList},
};

} // namespace qorda::json

namespace qorda::repository {
namespace {

/// The page of a mod from a source that the program knows, for a record without an address of its own. What
/// comes before the id is kept as a base, and the last such base is remembered, since keeping one takes a
/// lock.
Address defaultPage(const mod& record)
{
    QString page;
    if (record.source == workshopSource)
        page = deployment::workshopItemPage(record.id);
    else if (record.source == communitySource)
        page = deployment::communityEntryPage(record.id);
    const QByteArray id = QByteArray::number(record.id);
    if (!page.endsWith(QLatin1StringView(id)))
        return page;
    thread_local AddressBase last;
    const auto base = QStringView(page).chopped(id.size());
    if (last.text() != base)
        last = AddressBase(base.toString());
    return {last, std::string_view(id.constData(), id.size())};
}

/// The addresses that an index puts in front of those of its mods.
struct Bases {
    AddressBase mod;
    AddressBase file;
    AddressBase thumbnail;

    explicit Bases(const repo_mods& index)
        : mod(index.mod_base_url), file(index.file_base_url), thumbnail(index.thumbnail_base_url)
    {
    }

    bool operator==(const Bases&) const = default;
};

void completeAddresses(mod& record, const Bases& bases)
{
    if (record.url.isEmpty())
        record.url = defaultPage(record);
    else
        record.url = record.url.withBase(bases.mod);

    record.thumbnail = record.thumbnail.withBase(bases.thumbnail);
    for (file& archive : record.files)
        archive.url = archive.url.withBase(bases.file);
}

/// The most that `completeAddresses` and the translation of tags add to a record: a longer copy of each
/// address that gets a base, and for each tag a place in a list and in the texts looked up.
qint64 bytesOfCompletion(const mod& record, const Bases& bases)
{
    constexpr qint64 listHeader = 16;
    constexpr qint64 lookedUp = 64;
    const auto longer = [](const AddressBase& base) {
        return base.text().isEmpty() ? 0 : json::heapCost(2 * base.text().size());
    };
    qint64 bytes = longer(bases.mod) + longer(bases.thumbnail) + record.files.size() * longer(bases.file);
    if (!record.tags.isEmpty())
        bytes += json::heapCost(listHeader + record.tags.size() * qint64{sizeof(QString)}) +
                 record.tags.size() * lookedUp;
    return bytes;
}

/// Thousands of mods of an index have the same source, type, author, version or tags. Each is made once, from
/// the document's bytes, and the records share that copy, and that of a tag's translation, so that the index
/// holds each only once and makes no copy that it throws away.
class SharedTexts {
public:
    const QString& text(std::string_view bytes)
    {
        auto found = m_texts.find(bytes);
        if (found == m_texts.end())
            found = m_texts.emplace(bytes, QString::fromUtf8(bytes.data(), std::ssize(bytes))).first;
        return found->second;
    }

    /// Records with the same tags in the same order share both lists too. Each thread that reads a part of
    /// an index translates its tags on its own, as a tag is looked up without a line in the log.
    void shareAndTranslateTags(mod& record)
    {
        record.tagsLocalized.clear();
        if (record.tags.isEmpty())
            return;
        const auto list = m_lists.constFind(record.tags);
        if (list != m_lists.constEnd()) {
            record.tags = list.key();
            record.tagsLocalized = *list;
            return;
        }
        record.tagsLocalized.reserve(record.tags.size());
        for (QString& tag : record.tags) {
            auto translated = m_translations.constFind(tag);
            if (translated == m_translations.constEnd())
                translated = m_translations.insert(tag, locale::get("tags", tag));
            tag = translated.key();
            record.tagsLocalized.append(*translated);
        }
        m_lists.insert(record.tags, record.tagsLocalized);
    }

private:
    /// Looks bytes up without a copy of them.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };

    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
    locale::Texts m_translations;            ///< By the tag, whose first copy is the key.
    QHash<QStringList, QStringList> m_lists; ///< The translations by the list of tags.
};

/// What the records of all parts of an index take, as their threads add them up, against the budgets of the
/// whole index.
struct Tally {
    std::atomic<qint64> records = 0;
    std::atomic<qint64> completion = 0;
    qint64 recordBudget = 0;
    qint64 allBudget = 0;
};

/// Set while the records of an index are read. Where the index names its bases before its list of mods, as
/// indexes do, each address is read with its base in front: a second pass over all records found them no
/// longer in the cache, and the shorter addresses that it freed stayed behind as holes among the records.
struct IndexReading {
    SharedTexts shared;
    bool completing = true;
    repo_mods* index = nullptr;
    /// Those of the list being read, as the index named them before it.
    std::optional<Bases> bases;
    /// What `bytesOfCompletion` counts for the records completed so far.
    qint64 completionBytes = 0;
    /// What records and their completion may take together.
    qint64 budget = 0;
    /// Of an index read in parts: what all parts have taken so far, which is the budget's test.
    Tally* tally = nullptr;
    /// How much of the reader's count has been added to the tally.
    qint64 tallied = 0;
    /// What the records completed since then take, and how many they are.
    qint64 untalliedCompletion = 0;
    int untalliedRecords = 0;
};

/// Adds what the part's records have taken since the last time to the tally. Says whether the whole index is
/// then sure to be refused.
bool addToTally(IndexReading& context, qint64 spentInPart)
{
    Tally& tally = *context.tally;
    const qint64 records = tally.records += spentInPart - context.tallied;
    const qint64 completions = tally.completion += context.untalliedCompletion;
    context.tallied = spentInPart;
    context.untalliedCompletion = 0;
    context.untalliedRecords = 0;
    return records > tally.recordBudget || records + completions > tally.allBudget;
}

thread_local IndexReading* reading = nullptr;

/// What reading the string would have taken, as `json::read` counts it.
qint64 heapCostOfReading(std::string_view bytes)
{
    constexpr qint64 header = 16;
    return json::heapCost(header + (std::ssize(bytes) + 1) * qint64{sizeof(QChar)});
}

void readShared(json::Reader& reader, QString& field)
{
    const auto bytes = reading ? reader.plainText() : std::nullopt;
    if (!bytes) {
        json::read(reader, field);
        return;
    }
    field = reading->shared.text(*bytes);
    reader.spend(heapCostOfReading(*bytes));
}

void readSharedList(json::Reader& reader, QStringList& list)
{
    json::readList<QString>(reader, list, readShared);
}

void readAddress(json::Reader& reader, Address& field, AddressBase Bases::*base)
{
    if (!reading || !reading->completing || !reading->bases) {
        read(reader, field);
        return;
    }
    const AddressBase& front = *reading->bases.*base;
    const auto bytes = reader.plainText();
    if (!bytes) {
        read(reader, field);
        field = field.withBase(front);
        return;
    }
    reader.spend(heapCostOfReading(*bytes));
    field = Address(front, *bytes);
}

void readPageAddress(json::Reader& reader, Address& field)
{
    readAddress(reader, field, &Bases::mod);
}

void readThumbnailAddress(json::Reader& reader, Address& field)
{
    readAddress(reader, field, &Bases::thumbnail);
}

void readFileAddress(json::Reader& reader, Address& field)
{
    readAddress(reader, field, &Bases::file);
}

/// Newest first, equal times in document order. The records are moved in place, along the cycles of the
/// new order, since a second list of them would take as much memory again.
void sortNewestFirst(QList<mod>& mods)
{
    // By time and then position, so that a fast sort keeps equal times in order, and without a look into
    // the records for each comparison.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(mods.size());
    for (qsizetype position = 0; const mod& record : std::as_const(mods))
        order.emplace_back(record.timechanged, position++);
    const auto isBefore = [](const auto& one, const auto& other) {
        return one.first != other.first ? one.first > other.first : one.second < other.second;
    };
    if (std::ranges::is_sorted(order, isBefore))
        return;
    std::ranges::sort(order, isBefore);

    // The record that belongs at `at` is at `order[at]`; a place that has its record says so itself.
    for (qsizetype start = 0; start < std::ssize(order); ++start) {
        if (order[start].second == start)
            continue;
        mod first = std::move(mods[start]);
        qsizetype at = start;
        for (qsizetype from = order[at].second; from != start; from = order[at].second) {
            mods[at] = std::move(mods[from]);
            order[at].second = at;
            at = from;
        }
        mods[at] = std::move(first);
        order[at].second = at;
    }
}

} // namespace

/// Found for the index while it is read.
void read(json::Reader& reader, repo_mods& record)
{
    if (reading)
        reading->index = &record;
    json::read<repo_mods>(reader, record);
}

/// Found for each element while the list of an index's mods is read.
void read(json::Reader& reader, mod& record)
{
    // The first record of a list; a later list of the same name takes the place of the one before.
    if (reading && reading->completing && reading->index && &record == reading->index->mods.constData()) {
        reading->bases.emplace(*reading->index);
        reading->completionBytes = 0;
    }
    json::read<mod>(reader, record);
    if (!reading)
        return;
    reading->shared.shareAndTranslateTags(record);
    if (!reading->completing || !reading->bases)
        return;

    if (record.url.isEmpty())
        record.url = defaultPage(record);
    const qint64 completion = bytesOfCompletion(record, *reading->bases);
    reading->completionBytes += completion;
    // Only where the whole index is sure to be refused, so that the verdict is that of its totals, in
    // whatever order the parts are read. A few records at a time, as the threads would otherwise take turns
    // at the tally for each.
    constexpr int recordsPerTally = 64;
    if (reading->tally) {
        reading->untalliedCompletion += completion;
        if (++reading->untalliedRecords == recordsPerTally && addToTally(*reading, reader.spent()))
            reader.giveUp();
    } else if (reader.spent() + reading->completionBytes > reading->budget) {
        reader.giveUp();
    }
}

namespace {

/// Made as large as it will be, at once: the same block as when the list is read in parts, where its length
/// is known beforehand, so that both ways count the same.
void readModList(json::Reader& reader, QList<mod>& list)
{
    constexpr qint64 listHeader = 16;
    list = {};
    reader.forEachElement(
        [&](std::size_t count) {
            if (count == 0)
                return;
            reader.spend(json::heapCost(listHeader + qint64(count) * qint64{sizeof(mod)}));
            if (!reader.isOverBudget())
                list.reserve(qsizetype(count));
        },
        [&] { read(reader, list.emplaceBack()); });
}

} // namespace

namespace {

/// The first byte of an address without a base, and of one kept in UTF-16, as a text that UTF-8 would not
/// hold unchanged. Any other is the number of its base.
constexpr char noBase = 0;
constexpr char wide = char(0xFF);

/// All bases kept so far. Each stays in its place for the rest of the run, so that its text is read without
/// the lock.
class KeptBases {
public:
    static constexpr int room = 0xFE;

    static KeptBases& get()
    {
        static KeptBases kept;
        return kept;
    }

    /// 0 when there is no room for another.
    quint8 numberOf(const QString& text)
    {
        const std::scoped_lock lock(m_mutex);
        const int count = m_count;
        for (int place = 0; place < count; ++place) {
            if (m_texts[place] == text)
                return static_cast<quint8>(place + 1);
        }
        if (count == room)
            return 0;
        m_texts[count] = text;
        m_count = count + 1;
        return static_cast<quint8>(count + 1);
    }

    const QString& text(quint8 number) const { return m_texts[number - 1]; }

private:
    std::mutex m_mutex;
    std::array<QString, room> m_texts;
    int m_count = 0;
};

QByteArray withFirstByte(char first, std::string_view rest)
{
    QByteArray bytes(1 + std::ssize(rest), Qt::Uninitialized);
    bytes[0] = first;
    std::ranges::copy(rest, bytes.begin() + 1);
    return bytes;
}

std::string_view restOf(const QByteArray& bytes)
{
    return {bytes.constData() + 1, static_cast<std::size_t>(bytes.size() - 1)};
}

} // namespace

AddressBase::AddressBase(const QString& text) : m_text(text)
{
    if (!text.isEmpty() && QStringView(text).isValidUtf16())
        m_number = KeptBases::get().numberOf(text);
}

Address::Address(const QString& whole)
{
    if (whole.isEmpty())
        return;
    if (QStringView(whole).isValidUtf16()) {
        const QByteArray bytes = whole.toUtf8();
        m_bytes = withFirstByte(noBase, std::string_view(bytes.constData(), bytes.size()));
    } else {
        m_bytes = withFirstByte(wide, std::string_view(reinterpret_cast<const char*>(whole.constData()),
                                                       whole.size() * sizeof(QChar)));
    }
}

Address::Address(const AddressBase& base, std::string_view rest)
{
    if (rest.empty())
        return;
    if (base.m_number != 0)
        m_bytes = withFirstByte(static_cast<char>(base.m_number), rest);
    else if (base.text().isEmpty())
        m_bytes = withFirstByte(noBase, rest);
    else
        *this = Address(base.text() + QString::fromUtf8(rest.data(), std::ssize(rest)));
}

QString Address::toString() const
{
    if (m_bytes.isEmpty())
        return {};
    const std::string_view rest = restOf(m_bytes);
    if (m_bytes[0] == wide) {
        QString whole(std::ssize(rest) / qsizetype{sizeof(QChar)}, Qt::Uninitialized);
        std::ranges::copy(rest, reinterpret_cast<char*>(whole.data()));
        return whole;
    }
    const QString restText = QString::fromUtf8(rest.data(), std::ssize(rest));
    if (m_bytes[0] == noBase)
        return restText;
    return KeptBases::get().text(static_cast<quint8>(m_bytes[0])) + restText;
}

Address Address::withBase(const AddressBase& base) const
{
    if (m_bytes.isEmpty() || base.text().isEmpty())
        return *this;
    if (m_bytes[0] == noBase)
        return {base, restOf(m_bytes)};
    return base.text() + toString();
}

void read(json::Reader& reader, Address& field)
{
    if (const auto bytes = reader.plainText()) {
        field = Address(AddressBase(), *bytes);
        reader.spend(heapCostOfReading(*bytes));
        return;
    }
    QString whole;
    json::read(reader, whole);
    field = whole;
}

QJsonValue from(const Address& field)
{
    return field.toString();
}

downloadRequest downloadRequest::fromLink(const QString& link)
{
    const auto field = [&](int index) { return text::field(link, u'/', index); };
    return {field(0).toString(), text::wholeNumber(field(1)), text::wholeNumber(field(2))};
}

QString downloadRequest::link() const
{
    return modLink() + '/' + QString::number(fileID);
}

QString downloadRequest::modLink() const
{
    return source + '/' + QString::number(id);
}

main_json readMainIndex(const json::Document& document)
{
    return json::to<main_json>(document);
}

namespace {

/// Below this many mods, an index is read in one piece.
constexpr qsizetype partedList = 4096;
constexpr int readingThreads = 4;
constexpr qsizetype recordsInAPart = 2048;

/// What the records of an index take, in either way of reading them.
struct Spent {
    qint64 records = 0;
    qint64 completion = 0;
    /// Whether the records still lack their bases.
    bool isIncomplete = false;
};

/// Each record on its own: half of them on another thread.
void completeAll(repo_mods& index)
{
    mod* const records = index.mods.data();
    const qsizetype half = index.mods.size() / 2;
    const Bases bases(index);
    const auto complete = [&](qsizetype from, qsizetype to) {
        for (qsizetype position = from; position < to; ++position)
            completeAddresses(records[position], bases);
    };
    threads::runBeside([&] { complete(0, half); }, [&] { complete(half, index.mods.size()); });
}

/// The index in one piece, with each record completed as it is read where the index has named its bases
/// before its list.
std::optional<repo_mods> readWhole(const json::Document& document, qint64 memoryLeft, Spent& spent)
{
    const qint64 textBytes = std::ssize(document.text);
    const qint64 whileReading = json::heapWhileReading(textBytes);
    bool completed = true;
    const auto readAll = [&] {
        IndexReading context{.completing = completed, .budget = memoryLeft - textBytes};
        reading = &context;
        const auto stopReading = qScopeGuard([] { reading = nullptr; });
        auto index = json::to<repo_mods>(document, memoryLeft - whileReading, spent.records);
        spent.completion = context.completionBytes;
        // A base named after the list, or named again, would be missing from its records.
        if (index && completed && context.bases && *context.bases != Bases(*index)) {
            index.reset();
            completed = false;
        }
        return index;
    };

    auto index = readAll();
    if (!index && !completed)
        index = readAll();
    if (!index || completed)
        return index;

    const Bases bases(*index);
    spent.completion = 0;
    spent.isIncomplete = true;
    for (const mod& record : std::as_const(index->mods))
        spent.completion += bytesOfCompletion(record, bases);
    return index;
}

bool hasLongListOfMods(const json::Document& document)
{
    const auto& list = document.longestList;
    return list && list->name == "mods" && list->hasUniqueName && std::ssize(list->starts) >= partedList;
}

/// The index without its mods first, so that their bases are known, and then its mods in parts, on several
/// threads. A parser for the whole text would take four times its size for as long as the records are made,
/// and the records took longer to read than anything else. The text of each part is given back once it has
/// been read, so that the text and all records are never held together.
std::optional<repo_mods> readInParts(json::Document& document, qint64 memoryLeft, Spent& spent)
{
    const qint64 textBytes = std::ssize(document.text);
    const qint64 recordBudget = memoryLeft - json::heapWhileReading(textBytes);
    const qint64 allBudget = memoryLeft - textBytes;
    auto index = [&] {
        IndexReading context{.completing = false};
        reading = &context;
        const auto stopReading = qScopeGuard([] { reading = nullptr; });
        return json::to<repo_mods>(json::withoutLongestList(document), recordBudget, spent.records);
    }();
    const qsizetype count = std::ssize(document.longestList->starts);
    constexpr qint64 listHeader = 16;
    spent.records += json::heapCost(listHeader + count * qint64{sizeof(mod)});
    if (!index || spent.records > recordBudget)
        return std::nullopt;
    index->mods.resize(count);

    // The threads add up what their records take, a few records at a time, and stop once the whole is over a
    // budget: the verdict is that of the totals, as when the index is read whole, and no more than those few
    // records for each thread are made beyond the budget.
    const Bases bases(*index);
    mod* const records = index->mods.data();
    Tally tally{.records = spent.records, .recordBudget = recordBudget, .allBudget = allBudget};
    std::atomic<bool> isTooLarge = false;
    const auto readRecords = [&](qsizetype from, qsizetype to) {
        IndexReading context{.bases = bases, .tally = &tally};
        reading = &context;
        const auto stopReading = qScopeGuard([] { reading = nullptr; });
        json::ListReader parts(document);
        const auto& starts = document.longestList->starts;
        for (qsizetype part = from; part < to && !isTooLarge; part += recordsInAPart) {
            context.tallied = 0;
            qint64 partBytes = 0;
            const qsizetype end = std::min(part + recordsInAPart, to);
            const bool fits = parts.read(
                part, end, recordBudget - tally.records, partBytes,
                [&](json::Reader& reader, qsizetype position) { read(reader, records[position]); });
            addToTally(context, partBytes);
            // Up to the next part, which another thread may be reading.
            document.discard(starts[part], end < count ? starts[end] : document.longestList->closing);
            if (!fits)
                isTooLarge = true;
        }
    };
    const auto share = [&](int thread) {
        const qsizetype each = (count + readingThreads - 1) / readingThreads;
        readRecords(std::min(count, thread * each), std::min(count, (thread + 1) * each));
    };
    const auto shareFrom = [&](const auto& self, int thread) -> void {
        if (thread == readingThreads - 1)
            share(thread);
        else
            threads::runBeside([&] { share(thread); }, [&] { self(self, thread + 1); });
    };
    shareFrom(shareFrom, 0);
    if (isTooLarge || tally.records > recordBudget)
        return std::nullopt;
    spent = {tally.records, tally.completion};
    return index;
}

} // namespace

std::optional<repo_mods> readModIndex(json::Document& document, qint64& memoryLeft)
{
    Spent spent;
    auto index = hasLongListOfMods(document) ? readInParts(document, memoryLeft, spent)
                                             : readWhole(document, memoryLeft, spent);
    if (!index)
        return std::nullopt;
    // The sort borrows a time and a place for each record while the text is still there.
    const qint64 allBytes = spent.records + spent.completion;
    const qint64 sortBytes =
        json::heapCost(index->mods.size() * qint64{sizeof(std::pair<qint64, qsizetype>)});
    if (allBytes + sortBytes + std::ssize(document.text) > memoryLeft)
        return std::nullopt;
    memoryLeft -= allBytes;
    sortNewestFirst(index->mods);
    if (spent.isIncomplete)
        completeAll(*index);
    return index;
}

QString defaultArchiveName(qint64 modId)
{
    return QString::number(modId) + ".zip";
}

QString metaFileOf(const QString& archive)
{
    return archive + ".meta";
}

bool writeMetaFile(const QString& archive, const mod& record)
{
    return files::replace(metaFileOf(archive), json::print(json::from(record)));
}

std::optional<mod> readMetaFile(const QString& archive)
{
    const auto root = json::parseFile(metaFileOf(archive)).root;
    if (!root || !root->isObject())
        return std::nullopt;
    return json::to<mod>(*root);
}

} // namespace qorda::repository
