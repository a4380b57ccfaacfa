#include "repository/module_pack.h"

#include "foundation/files.h"
#include "foundation/json.h"
#include "foundation/module_debugger.h"

#include <algorithm>
#include <set>

namespace qorda::json {

template <>
inline constexpr auto members<pack::packItem> = std::tuple{
    Member{"id", &pack::packItem::id},
    Member{"name", &pack::packItem::name},
    Member{"download", &pack::packItem::download},
};

template <>
inline constexpr auto members<pack::pack> = std::tuple{
    Member{"name", &pack::pack::name},
    Member{"author", &pack::pack::author},
    Member{"items", &pack::pack::items},
};

} // namespace qorda::json

namespace qorda::pack {
namespace {

/// Each item costs a row, and a thread when it is downloaded.
constexpr qint64 mostItems = 20'000;

std::mutex packsMutex;
std::set<Handle> packs;

auto findItem(QList<packItem>& items, const QString& id)
{
    return std::ranges::find(items, id.toLower(), [](const packItem& item) { return item.id.toLower(); });
}

} // namespace

Handle create(const QString& name, const QString& author)
{
    auto handle = std::make_shared<pack>();
    handle->name = name;
    handle->author = author;
    const std::scoped_lock lock(packsMutex);
    packs.insert(handle);
    return handle;
}

bool isPack(const Handle& handle)
{
    const std::scoped_lock lock(packsMutex);
    return packs.contains(handle);
}

void free(const Handle& handle)
{
    const std::scoped_lock lock(packsMutex);
    if (packs.erase(handle) == 0)
        debugger::add("pack::free() - WARNING: try to free invalid pack");
}

bool isPackFile(const QString& path)
{
    return files::extension(path) == fileExtension;
}

Handle open(const QString& file)
{
    debugger::add("pack::open() ", file);
    const auto root = json::parseFile(file).root;
    if (!root) {
        debugger::add("pack::open() - could not open json file");
        return nullptr;
    }
    if (root->elements > mostItems) {
        debugger::add("pack::open() - ERROR: too many items");
        return nullptr;
    }
    Handle handle = create({}, {});
    json::read(*root, *handle);
    return handle;
}

bool save(const pack& content, const QString& file)
{
    QJsonObject document = json::from(content);
    // The format has this member; no reader looks at it.
    document.insert("mutex", 0);

    const bool written = files::replace(file, json::print(document));
    if (!written)
        debugger::add("pack::save() - error writing json file {", file, "}");
    return written;
}

QString getName(const pack& content)
{
    return content.name;
}

void setName(pack& content, const QString& name)
{
    content.name = name;
}

QString getAuthor(const pack& content)
{
    return content.author;
}

void setAuthor(pack& content, const QString& author)
{
    content.author = author;
}

QList<packItem> getItems(const pack& content)
{
    const std::scoped_lock lock(content.mutex);
    return content.items;
}

bool addItem(pack& content, const packItem& item)
{
    const std::scoped_lock lock(content.mutex);
    if (const auto earlier = findItem(content.items, item.id); earlier != content.items.end()) {
        debugger::add("pack::addItem() - overwrite duplicate ID #", item.id);
        *earlier = item;
        return false;
    }
    debugger::add("pack::addItem() - add item #", item.id);
    content.items.append(item);
    return true;
}

void removeItem(pack& content, const QString& id)
{
    const std::scoped_lock lock(content.mutex);
    if (const auto found = findItem(content.items, id); found != content.items.end())
        content.items.erase(found);
}

void removeItemAt(pack& content, qsizetype position)
{
    const std::scoped_lock lock(content.mutex);
    if (position >= 0 && position < content.items.size())
        content.items.removeAt(position);
}

} // namespace qorda::pack
