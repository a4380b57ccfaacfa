#pragma once

#include "library/module_mods.h"
#include "repository/module_repository_lookups.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

/// Which mods the two lists show, and in what order.
namespace qorda {

/// The words of a search field. Each must occur somewhere, in any letter case.
class SearchWords {
public:
    SearchWords() = default;
    explicit SearchWords(const QString& text);

    bool match(const mods::mod& record) const;
    /// `searchText` is the record's own (`mods::ListableMods`).
    bool match(const mods::mod& record, std::string_view searchText) const;
    /// `searchText` is that of the entry in its index.
    bool match(const repository::mod& entry, std::string_view searchText) const;

private:
    /// A word, and its letters as a case-insensitive comparison sees them.
    struct Word {
        QString text;
        QString folded;
        std::string foldedUtf8;
        bool isFolded = false; ///< False when the folded forms cannot stand for the word.

        bool isIn(const QString& text) const;
    };

    QList<Word> m_words;
};

namespace mods {

struct Filter {
    SearchWords words;
    bool showHidden = false;
    bool showVanilla = false;
    std::optional<Origin> origin;
};

/// The mods that the list can show, by name, with what a search looks at in each. DLCs are never listed.
class ListableMods {
public:
    ListableMods() = default;
    explicit ListableMods(QList<mod> records);

    qsizetype size() const { return std::ssize(m_mods); }
    const mod& at(qsizetype position) const { return m_mods.at(position); }

    /// The positions of those that pass, in the order of the list.
    std::vector<qsizetype> passing(const Filter& filter) const;

    /// Keeps of each mod only what `passing` looks at. The rest, such as descriptions and settings, would
    /// otherwise stay alive here after the library has moved on, and be freed with the list.
    void keepOnlyWhatFiltersRead();

private:
    std::vector<mod> m_mods;
    /// Name, author names and tags of each, folded and with blanks between them.
    std::string m_searchTexts;
    std::vector<std::size_t> m_searchTextEnds;
};

} // namespace mods

namespace repository {

struct Filter {
    SearchWords words;
    QString type;   ///< Empty for all.
    QString source; ///< Empty for all.
    std::optional<bool> installed;
};

/// Newest first. Window thread only.
std::vector<ModRef> listedMods(const Filter& filter);

} // namespace repository
} // namespace qorda
