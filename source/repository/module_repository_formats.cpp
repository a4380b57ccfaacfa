#include "repository/module_repository_formats.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/module_locale.h"
#include "foundation/text.h"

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
    if (!address.isEmpty() && !base.isEmpty())
        address = base + address;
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

/// The most that `completeAddresses` and `translateTags` add to the records: a longer copy of each address
/// that gets a base, and for each tag a place in a list and in the texts looked up.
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

/// `known` saves looking the same few tags up for each of thousands of mods.
void translateTags(mod& record, locale::Texts& known)
{
    record.tagsLocalized.clear();
    record.tagsLocalized.reserve(record.tags.size());
    for (const QString& tag : std::as_const(record.tags)) {
        auto found = known.constFind(tag);
        if (found == known.constEnd())
            found = known.insert(tag, locale::get("tags", tag));
        record.tagsLocalized.append(*found);
    }
}

} // namespace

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
    auto index = json::to<repo_mods>(document, memoryLeft - whileReading, recordBytes);
    if (!index)
        return std::nullopt;
    // The sort borrows room for half of the records while the text is still there.
    const qint64 allBytes = recordBytes + bytesOfCompletion(*index);
    const qint64 sortBytes = json::heapCost((index->mods.size() + 1) / 2 * qint64{sizeof(mod)});
    if (allBytes + sortBytes + std::ssize(document.text) > memoryLeft)
        return std::nullopt;
    memoryLeft -= allBytes;

    std::ranges::stable_sort(index->mods, std::greater(), &mod::timechanged);

    locale::Texts knownTags;
    for (mod& record : index->mods) {
        completeAddresses(record, *index);
        translateTags(record, knownTags);
    }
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
