/*
 * Checks the word search against Qt's own case-insensitive `contains`, which serves as the
 * reference. The helper `finds` runs each search over a mod and over an indexed repository entry,
 * and reports any difference between the two.
 */
#include "ui/list_filters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qorda::test {
namespace {

bool matches(const QString& words, const repository::mod& entry)
{
    // The index holds this one entry, so its search text is number 0.
    const repository::LoadedIndex index({}, {.mods = {entry}});
    return SearchWords(words).match(entry, index.searchText(0));
}

/// In both lists, which search in different ways.
bool finds(const QString& words, const QString& name)
{
    const bool inMods = SearchWords(words).match(mods::mod{.name = name});
    const bool inEntries = matches(words, {.name = name});
    EXPECT_EQ(inMods, inEntries) << words.toStdString() << " in " << name.toStdString();
    return inMods;
}

TEST(SearchWords, AgreeWithQtsComparisonWithoutRegardToCase)
{
    const std::pair<QString, QString> cases[] = {
        {"GRÜNW", "Grünwälder Bergbahn"},
        {"strasse", "Straße"},
        {"STRAßE", "straße"},
        {"ς", "ΣΑΣ"},
        {"ΣΑΣ", "σας"},
        {"ǅ", "ǆ"},
        {"k", "\u212A"},
        {"ſ", "S"},
        {"\U00010400", "x\U00010428"},
        {"\U00010428", "\U00010400"},
        {"abcd", "abc"},
        {"?", QString::fromUtf16(u"a\xD800"
                                 u"b")},
        {"b", "\U00010400b"},
    };
    for (const auto& [word, name] : cases)
        EXPECT_EQ(finds(word, name), name.contains(word, Qt::CaseInsensitive)) << word.toStdString();

    // Every unit of the basic plane, as the word and inside a text, in both letter cases.
    for (char32_t unit = 1; unit < 0x10000; ++unit) {
        // Half of a surrogate pair is no character by itself.
        if (QChar::isSurrogate(unit))
            continue;
        const QString alone(QChar{static_cast<char16_t>(unit)});
        // The three forms can differ in length as well: "ß" becomes "SS" in upper case, which must
        // then be found as two units.
        for (const QString& word : {alone.toUpper(), alone.toLower(), alone.toCaseFolded()}) {
            for (const QString& name : {"a" + alone + "b", "a" + alone.toUpper() + alone.toLower()}) {
                ASSERT_EQ(finds(word, name), name.contains(word, Qt::CaseInsensitive))
                    << "unit " << static_cast<int>(unit);
            }
        }
    }
}

TEST(SearchWords, NeedEachWordSomewhere)
{
    const repository::mod entry{
        .name = "Old Tram", .author = "Marlow", .tags = {"script_mod"}, .tagsLocalized = {"Skript"}};
    // The words may match in different fields, and in the middle of a text: "ld tr" finds "Old"
    // and "Tram". "oldtram" fails because the space in the name still counts.
    const std::pair<QString, bool> cases[] = {
        {"", true},          {"  ", true},          {"old  TRAM", true}, {"marlow skript", true},
        {"tram bus", false}, {"ld tr", true},       {"oldtram", false},  {"script_mo", true},
        {"Tramway", false},  {"old tram x", false},
    };
    for (const auto& [words, found] : cases)
        EXPECT_EQ(matches(words, entry), found) << words.toStdString();
}

} // namespace
} // namespace qorda::test
