/*
 * Picks the mods that the library list and the repository list show. SearchWords folds the typed
 * words once, and they are then looked for in search texts that were folded beforehand, so a
 * keystroke costs little per mod. ListableMods sorts its records and builds those texts when it is
 * constructed, and passing only walks them. For the repository, listedMods walks the loaded
 * indexes with the same words and puts the hits of all of them in one order.
 */
#include "ui/list_filters.h"

#include "foundation/module_misc_sort.h"
#include "foundation/text.h"

#include <algorithm>

namespace qorda {
namespace {

/// As a case-insensitive comparison of Qt sees a code unit, which is outside the surrogates.
char16_t foldedUnit(char16_t unit)
{
    // The ASCII range is answered without a table lookup, as most letters end here.
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    return static_cast<char16_t>(QChar::toCaseFolded(char32_t{unit}));
}

bool passes(const mods::mod& record, std::string_view searchText, const mods::Filter& filter)
{
    // Hidden and vanilla mods need their flag to be let in, while an unset origin lets all
    // through. The words come last because they cost the most and && stops at the first failure.
    return (filter.showHidden || !record.aux.hidden) && (filter.showVanilla || !record.aux.isVanilla) &&
           (!filter.origin || filter.origin == mods::originOf(record.vlm_id)) &&
           filter.words.match(record, searchText);
}

bool passes(const repository::mod& entry, std::string_view searchText, const repository::Filter& filter)
{
    // For installed, the first test asks whether the filter is set, not whether it is true. Unset
    // lets both kinds pass; set to false, it demands entries that are not installed.
    return (filter.type.isEmpty() || filter.type == entry.type) &&
           (filter.source.isEmpty() || filter.source == entry.source) &&
           (!filter.installed || filter.installed == entry.installed) &&
           filter.words.match(entry, searchText);
}

} // namespace

SearchWords::SearchWords(const QString& text)
{
    // Empty parts are dropped, so two blanks in a row add no word and no word is ever empty. A
    // blank field leaves the list empty, and then every mod matches.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        Word& added = m_words.emplaceBack(Word{.text = word});
        // A surrogate pair is folded as one character, and cannot be folded unit by unit.
        added.isFolded = std::ranges::none_of(word, [](QChar unit) { return unit.isSurrogate(); });
        for (const QChar unit : word)
            added.folded.append(QChar(foldedUnit(unit.unicode())));
        // This must be the same folding that builds the search texts, because match compares the
        // two byte by byte.
        text::appendFolded(added.foldedUtf8, word);
    }
}

/// The same answer as `QString::contains` without regard to case, many times sooner: the word's letters are
/// folded once, and most letters of the text are ASCII. Each unit of the text is folded alone, which agrees
/// with Qt wherever a word without surrogates can match.
bool SearchWords::Word::isIn(const QString& haystack) const
{
    if (!isFolded)
        return haystack.contains(text, Qt::CaseInsensitive);

    const qsizetype length = folded.size();
    const char16_t* const units = reinterpret_cast<const char16_t*>(haystack.constData());
    const char16_t* const word = reinterpret_cast<const char16_t*>(folded.constData());
    // A text shorter than the word never enters the loop. Looking for "ad" in "Road", the starts 0
    // and 1 fail on their first letter, and start 2 matches both. Reading word[0] relies on the
    // word not being empty.
    for (qsizetype start = 0; start + length <= haystack.size(); ++start) {
        if (foldedUnit(units[start]) != word[0])
            continue;
        qsizetype matched = 1;
        while (matched < length && foldedUnit(units[start + matched]) == word[matched])
            ++matched;
        if (matched == length)
            return true;
    }
    return false;
}

bool SearchWords::match(const mods::mod& record) const
{
    // Each word may be found in a different field, but must lie within one of them.
    return std::ranges::all_of(m_words, [&](const Word& word) {
        const auto hasWord = [&word](const QString& text) { return word.isIn(text); };
        return hasWord(record.name) || std::ranges::any_of(record.authors, hasWord, &mods::author::name) ||
               std::ranges::any_of(record.tags, hasWord);
    });
}

bool SearchWords::match(const mods::mod& record, std::string_view searchText) const
{
    return std::ranges::all_of(m_words, [&](const Word& word) {
        // A word contains no blank, since the constructor splits there, and blanks separate the
        // fields in the text. A hit therefore cannot run from one field into the next. A word with
        // surrogates is looked up in the fields themselves.
        if (word.isFolded)
            return searchText.find(word.foldedUtf8) != std::string_view::npos;
        const auto hasWord = [&word](const QString& text) { return word.isIn(text); };
        return hasWord(record.name) || std::ranges::any_of(record.authors, hasWord, &mods::author::name) ||
               std::ranges::any_of(record.tags, hasWord);
    });
}

bool SearchWords::match(const repository::mod& entry, std::string_view searchText) const
{
    return std::ranges::all_of(m_words, [&](const Word& word) {
        // The entry's text must have been folded as the words are; only words with surrogates read
        // the fields.
        if (word.isFolded)
            return searchText.find(word.foldedUtf8) != std::string_view::npos;
        const auto hasWord = [&word](const QString& text) { return word.isIn(text); };
        return hasWord(entry.author) || hasWord(entry.name) || std::ranges::any_of(entry.tags, hasWord) ||
               std::ranges::any_of(entry.tagsLocalized, hasWord);
    });
}

mods::ListableMods::ListableMods(QList<mod> records)
{
    records.removeIf([](const mod& record) { return record.aux.type == u"dlc"; });
    // Pointers are sorted instead of the large records. They point into `records`, which must not
    // grow or shrink until the last record has been moved out.
    std::vector<mod*> byName;
    byName.reserve(records.size());
    for (mod& record : records)
        byName.push_back(&record);
    misc::sortPointerList(byName, misc::SortOption::ignoreCase, &mod::name);

    m_mods.reserve(byName.size());
    m_searchTextEnds.reserve(byName.size());
    // The texts are appended in sorted order, so that text and record share a position. They must
    // be read before the record is moved away.
    for (mod* record : byName) {
        text::appendFolded(m_searchTexts, record->name);
        for (const author& person : std::as_const(record->authors)) {
            m_searchTexts += ' ';
            text::appendFolded(m_searchTexts, person.name);
        }
        for (const QString& tag : std::as_const(record->tags)) {
            m_searchTexts += ' ';
            text::appendFolded(m_searchTexts, tag);
        }
        // Only the end is stored, as each text starts where the one before ends. A first text
        // "iron ann map" ends at 12; a following "zoo" is the slice from 12 to 15.
        m_searchTextEnds.push_back(m_searchTexts.size());
        m_mods.push_back(std::move(*record));
    }
    m_searchTexts.shrink_to_fit();
}

void mods::ListableMods::keepOnlyWhatFiltersRead()
{
    for (mod& record : m_mods) {
        // A field that passes or SearchWords starts to read must be added here too, or it will be
        // empty after this call. Order and search texts stay as they are, so positions remain
        // valid.
        mod kept{.vlm_id = std::move(record.vlm_id),
                 .name = std::move(record.name),
                 .authors = std::move(record.authors),
                 .tags = std::move(record.tags)};
        kept.aux.hidden = record.aux.hidden;
        kept.aux.isVanilla = record.aux.isVanilla;
        record = std::move(kept);
    }
}

std::vector<qsizetype> mods::ListableMods::passing(const Filter& filter) const
{
    std::vector<qsizetype> positions;
    for (qsizetype position = 0, start = 0; position < size(); ++position) {
        const auto end = static_cast<qsizetype>(m_searchTextEnds[position]);
        if (passes(m_mods[position], std::string_view(m_searchTexts).substr(start, end - start), filter))
            positions.push_back(position);
        // This must also happen for a mod that fails, or the next one would be searched in the
        // wrong text.
        start = end;
    }
    return positions;
}

std::vector<repository::ModRef> repository::listedMods(const Filter& filter)
{
    std::vector<ModRef> listed;
    for (const IndexRef& index : loadedIndexes()) {
        // The position counts entries that fail as well, because it selects the search text
        // belonging to each entry.
        for (qsizetype position = 0; mod & entry : index->mods()) {
            if (passes(entry, index->searchText(position++), filter))
                listed.emplace_back(index, &entry);
        }
    }
    // Each index is in this order already, and with one index there is nothing to do.
    const auto isNewer = [](const ModRef& one, const ModRef& other) {
        return one->timechanged > other->timechanged;
    };
    // Hits are gathered index by index: times 9, 5 from one and 7 from the next are out of order
    // and get sorted to 9, 7, 5. Equal times count as sorted.
    if (!std::ranges::is_sorted(listed, isNewer))
        misc::sortPointerList(listed, misc::SortOption::descending, &mod::timechanged);
    return listed;
}

} // namespace qorda
