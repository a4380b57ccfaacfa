#include "repository/module_repository_formats.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/module_locale.h"
#include "foundation/text.h"
#include "foundation/threads.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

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
    Member{"url", &file::url},
    Member{"timechanged", &file::timechanged},
    Member{"foldername", &file::foldername},
};

template <>
inline constexpr auto members<mod> = std::tuple{
    Member{"source", &mod::source},
    Member{"id", &mod::id},
    Member{"name", &mod::name},
    Member{"author", &mod::author},
    Member{"authorid", &mod::authorid},
    Member{"version", &mod::version},
    Member{"type", &mod::type},
    Member{"url", &mod::url},
    Member{"thumbnail", &mod::thumbnail},
    Member{"timecreated", &mod::timecreated},
    Member{"timechanged", &mod::timechanged},
    Member{"files", &mod::files},
    Member{"tags", &mod::tags},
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
    Member{"mods", &repo_mods::mods},
};

} // namespace qorda::json

namespace qorda::repository {
namespace {

void putInFront(const QString& base, QString& address)
{
    if (address.isEmpty() || base.isEmpty())
        return;
    // Of the exact size: appending would leave room to grow in each of thousands of addresses.
    QString joined;
    joined.reserve(base.size() + address.size());
    address = joined.append(base).append(address);
}

QString defaultPage(const mod& record)
{
    if (record.source == workshopSource)
        return deployment::workshopItemPage(record.id);
    if (record.source == communitySource)
        return deployment::communityEntryPage(record.id);
    return {};
}

void completeAddresses(mod& record, const repo_mods& index)
{
    if (record.url.isEmpty())
        record.url = defaultPage(record);
    else
        putInFront(index.mod_base_url, record.url);

    putInFront(index.thumbnail_base_url, record.thumbnail);
    for (file& archive : record.files)
        putInFront(index.file_base_url, archive.url);
}

/// The most that `completeAddresses` and the translation of tags add to the records: a longer copy of each
/// address that gets a base, and for each tag a place in a list and in the texts looked up.
qint64 bytesOfCompletion(const repo_mods& index)
{
    constexpr qint64 listHeader = 16;
    constexpr qint64 lookedUp = 64;
    const auto longer = [](const QString& base) {
        return base.isEmpty() ? 0 : json::heapCost(2 * base.size());
    };
    qint64 bytes = 0;
    for (const mod& record : index.mods) {
        bytes += longer(index.mod_base_url) + longer(index.thumbnail_base_url) +
                 record.files.size() * longer(index.file_base_url);
        if (!record.tags.isEmpty())
            bytes += json::heapCost(listHeader + record.tags.size() * qint64{sizeof(QString)}) +
                     record.tags.size() * lookedUp;
    }
    return bytes;
}

/// Thousands of mods of an index have the same source, type, author, version or tags. Each record is given
/// the first copy of such a text, and of a tag's translation, so that the index holds each only once. Lists
/// of tags are not shared: few repeat, and looking them up took longer than reading them.
class SharedTexts {
public:
    void share(QString& text)
    {
        if (const auto first = m_texts.constFind(text); first != m_texts.constEnd())
            text = *first;
        else
            m_texts.insert(text);
    }

    void shareTexts(mod& record)
    {
        QString* const texts[] = {&record.source, &record.type, &record.author, &record.version};
        for (std::size_t field = 0; field < std::size(texts); ++field) {
            // Most records have the source and type of the one before, which is cheaper to compare than
            // to look up.
            QString& text = *texts[field];
            if (text == m_previous[field]) {
                text = m_previous[field];
                continue;
            }
            share(text);
            m_previous[field] = text;
        }
        shareAndTranslateTags(record);
    }

private:
    void shareAndTranslateTags(mod& record)
    {
        record.tagsLocalized.clear();
        record.tagsLocalized.reserve(record.tags.size());
        for (QString& tag : record.tags) {
            auto translated = m_translations.constFind(tag);
            if (translated == m_translations.constEnd())
                translated = m_translations.insert(tag, locale::get("tags", tag));
            tag = translated.key();
            record.tagsLocalized.append(*translated);
        }
    }

    QSet<QString> m_texts;
    QString m_previous[4];        ///< Of each field that `shareTexts` shares, as the record before had it.
    locale::Texts m_translations; ///< By the tag, whose first copy is the key.
};

/// Set while the records of an index are read. Each record gives up its copies of shared texts as soon as it
/// has been read, so that the next record's texts take their place instead of leaving holes among the texts
/// that stay.
thread_local SharedTexts* sharing = nullptr;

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

/// Found for each element while the list of an index's mods is read.
void read(json::Reader& reader, mod& record)
{
    json::read<mod>(reader, record);
    if (sharing)
        sharing->shareTexts(record);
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

std::optional<repo_mods> readModIndex(const json::Document& document, qint64& memoryLeft)
{
    const qint64 whileReading = json::heapWhileReading(std::ssize(document.text));
    qint64 recordBytes = 0;
    auto index = [&] {
        SharedTexts shared;
        sharing = &shared;
        const auto stopSharing = qScopeGuard([] { sharing = nullptr; });
        return json::to<repo_mods>(document, memoryLeft - whileReading, recordBytes);
    }();
    if (!index)
        return std::nullopt;
    // The sort borrows a time and a place for each record while the text is still there.
    const qint64 allBytes = recordBytes + bytesOfCompletion(*index);
    const qint64 sortBytes =
        json::heapCost(index->mods.size() * qint64{sizeof(std::pair<qint64, qsizetype>)});
    if (allBytes + sortBytes + std::ssize(document.text) > memoryLeft)
        return std::nullopt;
    memoryLeft -= allBytes;

    sortNewestFirst(index->mods);

    // Each record on its own: half of them on another thread.
    mod* const records = index->mods.data();
    const qsizetype half = index->mods.size() / 2;
    const auto complete = [&](qsizetype from, qsizetype to) {
        for (qsizetype position = from; position < to; ++position)
            completeAddresses(records[position], *index);
    };
    threads::runBeside([&] { complete(0, half); }, [&] { complete(half, index->mods.size()); });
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
