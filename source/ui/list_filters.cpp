#include "ui/list_filters.h"

#include "foundation/module_misc_sort.h"

#include <algorithm>

namespace qorda {
namespace {

auto containing(const QString& word)
{
    return [&word](const QString& text) { return text.contains(word, Qt::CaseInsensitive); };
}

bool passes(const mods::mod& record, const mods::Filter& filter)
{
    return record.aux.type != u"dlc" && (filter.showHidden || !record.aux.hidden) &&
           (filter.showVanilla || !record.aux.isVanilla) &&
           (!filter.origin || filter.origin == mods::originOf(record.vlm_id)) && filter.words.match(record);
}

bool passes(const repository::mod& entry, const repository::Filter& filter)
{
    return (filter.type.isEmpty() || filter.type == entry.type) &&
           (filter.source.isEmpty() || filter.source == entry.source) &&
           (!filter.installed || filter.installed == entry.installed) && filter.words.match(entry);
}

} // namespace

SearchWords::SearchWords(const QString& text) : m_words(text.split(u' ', Qt::SkipEmptyParts)) {}

bool SearchWords::match(const mods::mod& record) const
{
    return std::ranges::all_of(m_words, [&](const QString& word) {
        const auto hasWord = containing(word);
        return hasWord(record.name) || std::ranges::any_of(record.authors, hasWord, &mods::author::name) ||
               std::ranges::any_of(record.tags, hasWord);
    });
}

bool SearchWords::match(const repository::mod& entry) const
{
    return std::ranges::all_of(m_words, [&](const QString& word) {
        const auto hasWord = containing(word);
        return hasWord(entry.author) || hasWord(entry.name) || std::ranges::any_of(entry.tags, hasWord) ||
               std::ranges::any_of(entry.tagsLocalized, hasWord);
    });
}

std::vector<mods::mod> mods::listedMods(const Filter& filter)
{
    QList<mod> all = allMods();
    std::vector<mod*> passing;
    for (mod& record : all) {
        if (passes(record, filter))
            passing.push_back(&record);
    }
    misc::sortPointerList(passing, misc::SortOption::ignoreCase, &mod::name);

    std::vector<mod> listed;
    listed.reserve(passing.size());
    for (mod* record : passing)
        listed.push_back(std::move(*record));
    return listed;
}

std::vector<repository::ModRef> repository::listedMods(const Filter& filter)
{
    std::vector<ModRef> listed;
    for (const IndexRef& index : loadedIndexes()) {
        for (mod& entry : index->mods()) {
            if (passes(entry, filter))
                listed.emplace_back(index, &entry);
        }
    }
    misc::sortPointerList(listed, misc::SortOption::descending, &mod::timechanged);
    return listed;
}

} // namespace qorda
