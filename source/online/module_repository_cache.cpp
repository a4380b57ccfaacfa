/*
 * Reads downloaded repository indexes from the cache folder, where each address has its own file,
 * and turns them into records. Both readers parse the file, check its shape and size and give
 * nothing on failure, with the reason in the log. A mod index that is too large or cannot be
 * parsed is also deleted, while a main index file is left in place. `dropStaleCache` removes a
 * file that is older than what its link reports.
 */
#include "online/module_repository_cache.h"

#include "foundation/files.h"
#include "foundation/json.h"
#include "foundation/module_aes.h"
#include "foundation/module_debugger.h"
#include "foundation/text.h"
#include "platform/system.h"
#include "repository/module_repository_formats.h"

#include <QDateTime>

namespace qorda::repository {
namespace {

/// Far above what any real main index has.
constexpr qint64 mostLinks = 1000;

std::optional<json::Parsed> parseCache(const QString& file, const QString& enc)
{
    // Any other value, an empty one too, means plain JSON.
    if (enc != "aes_1")
        return json::parseFile(file);

    debugger::add("repository::loadRepositoryMods() - using AES decryption");
    auto bytes = files::read(file);
    if (!bytes) {
        debugger::add("repository::loadRepositoryMods() - ERROR: cannot read file");
        return std::nullopt;
    }
    aes::decrypt(*bytes);
    return json::parse(*bytes);
}

} // namespace

// The name depends on the exact UTF-16 bytes of the address, so another spelling of it gets
// another file. Changing the encoding or the hash would leave the files already cached unfound.
QString getRepoFile(const QString& address)
{
    return cacheFolder + text::md5(text::utf16LittleEndian(address)) + ".json";
}

std::optional<main_json> readMainIndexFile(const QString& file)
{
    const json::Parsed parsed = json::parseFile(file);
    if (!parsed.root) {
        debugger::add("repository::loadRepository() - ERROR opening main repository: ", parsed.error);
        return std::nullopt;
    }
    if (!parsed.root->isObject()) {
        debugger::add("repository::loadRepository() - Main Repository should be of type JSON Object");
        return std::nullopt;
    }
    // Checked before any record is built. The count is that of the whole document's root, and
    // exactly 1000 still passes.
    if (parsed.root->elements > mostLinks) {
        debugger::add("repository::loadRepository() - ERROR: main repository is too large");
        return std::nullopt;
    }
    main_json index = readMainIndex(*parsed.root);
    if (index.repository.name.isEmpty()) {
        debugger::add("repository::loadRepository() - Basic information missing (name) -> Skip repository");
        return std::nullopt;
    }
    return index;
}

std::optional<repo_mods> readModIndexFile(const QString& file, const QString& enc, qint64& memoryLeft)
{
    // Estimated from the file's size before parsing, as the parse itself would already take the
    // memory. A size that cannot be read counts as 0, and the read that follows then decides.
    if (json::heapWhileReading(files::size(file).value_or(0)) > memoryLeft) {
        debugger::add("repository::loadRepositoryMods() - ERROR: mods repository is too large");
        files::remove(file);
        return std::nullopt;
    }
    auto parsed = parseCache(file, enc);
    // The file could not be read, which says nothing about its content, so it stays.
    if (!parsed)
        return std::nullopt;
    if (!parsed->root) {
        debugger::add("repository::loadRepositoryMods() - ERROR: could not parse JSON");
        files::remove(file);
        return std::nullopt;
    }
    if (!parsed->root->isObject()) {
        debugger::add(
            "repository::loadRepositoryMods() - ERROR: mods repository should be of type JSON object");
        return std::nullopt;
    }
    auto index = readModIndex(*parsed->root, memoryLeft);
    if (!index) {
        debugger::add("repository::loadRepositoryMods() - ERROR: mods repository is too large");
        files::remove(file);
    }
    return index;
}

void dropStaleCache(const repo_link& link)
{
    const QString file = getRepoFile(link.url);
    // The file's time is in local time, so the current time is converted too; otherwise the age
    // would be off by the zone's offset.
    const qint64 localAge =
        platform::localWallClock(QDateTime::currentSecsSinceEpoch()) - files::localModificationTime(file);
    debugger::add("repository::loadRepository() - local age: ", localAge, ", remote age: ", link.age);
    // Both are ages in seconds. With a remote age of 2000 and a local one of 3000 the remote
    // changed after the file was written, and the file goes; equal ages keep it.
    if (link.age < localAge) {
        debugger::add("repository::loadRepository() - local repository not up to date");
        files::remove(file);
    }
}

void removeCachedIndexes()
{
    for (const QString& name : files::filesIn(cacheFolder)) {
        if (files::extension(name) == "json")
            files::remove(cacheFolder + name);
    }
}

} // namespace qorda::repository
