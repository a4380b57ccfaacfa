/*
 * Checks how interface texts are loaded, looked up and filled in, what replaces a missing one, and
 * which files are offered as languages. The language in use is state of the locale module, so
 * locale::use() decides what the later get() calls of a test return. Tests add language files of
 * their own to the locale folder and read the log to tell a silent fallback from a reported one.
 */
#include "foundation/module_locale.h"
#include "foundation/module_misc.h"
#include "support/sandbox.h"

#include <QRegularExpression>

namespace qorda::test {
namespace {

using Locale = Sandbox;

// Gives a set, so order and repetition do not count: "{b} {a} {a}" matches "{a} {b}".
QSet<QString> placeholders(const QString& text)
{
    QSet<QString> names;
    for (const auto& match : QRegularExpression(R"(\{\w+\})").globalMatch(text))
        names.insert(match.captured());
    return names;
}

TEST_F(Locale, HasEveryEnglishTextInGermanWithTheSamePlaceholders)
{
    locale::Texts english;
    locale::Texts german;
    ASSERT_TRUE(locale::loadFile("en", english) && locale::loadFile("de", german));
    // This count has to change with the English file. It also keeps the loop below from passing on
    // a table that was loaded only in part.
    EXPECT_EQ(english.size(), 273);

    QStringList untranslated;
    for (const auto& [key, text] : english.asKeyValueRange()) {
        EXPECT_FALSE(text.isEmpty()) << key.toStdString();
        // value() gives an empty text for a missing key, so a text without a translation passes
        // here only if the English one has no placeholders.
        EXPECT_EQ(placeholders(german.value(key)), placeholders(text)) << key.toStdString();
        if (german.value(key).isEmpty())
            untranslated.append(key);
    }
    EXPECT_THAT(untranslated, testing::UnorderedElementsAre("tags/all", "tags/cost"));
}

TEST_F(Locale, FindsTextsWhateverTheSpellingOfTheKeyAndFillsThemIn)
{
    EXPECT_EQ(locale::get("main", "Filter Hidden"), "Show hidden");
    EXPECT_EQ(locale::get("category", "Train Station"), "Train Station");
    EXPECT_EQ(locale::get("main", ""), "");
    // Filling in is a single pass: the "{version}" that comes in with the name stays as it is, and
    // so does the "{name}" that comes in with the version.
    EXPECT_EQ(locale::getEx("management", "requires", {{"name", "a\\n{version}"}, {"version", "{name}"}}),
              "This modification requires a\\n{version} {name}.\r\nPlease make sure all required mods are "
              "installed and activated.");
    // Unlike keys, placeholder names must match in case; one without a value stays in the text.
    EXPECT_EQ(locale::getEx("management", "uninstall", {{"Name", "x"}}), "Uninstall '{name}'");
}

TEST_F(Locale, FallsBackToEnglishAndThenToTheKey)
{
    writeFile("locale/fr.locale", "locale = Français\n[menu]\nfile = Fichier\nclose =\nLog = Journal\n");
    ASSERT_TRUE(locale::use("fr"));
    EXPECT_TRUE(logged("locale:: use locale fr (Français)"));

    EXPECT_EQ(locale::get("menu", "file"), "Fichier");
    EXPECT_EQ(locale::get("tags", "Monorail"), "Monorail");
    EXPECT_FALSE(logged("locale::getEx()"));

    EXPECT_EQ(locale::get("menu", "close"), "Close");
    // The file spells this key "Log", which the lookup does not find, so the English text is used.
    EXPECT_EQ(locale::get("menu", "log"), "Show debug log");
    EXPECT_TRUE(logged("locale::getEx() - failed to load 'menu/close' from 'fr'"));
    EXPECT_EQ(locale::get("main", "nothing"), "<main/nothing>");
    EXPECT_TRUE(logged("locale::getEx() - failed to load fallback for 'main/nothing'"));

    // A failed change does not keep French but goes back to English.
    EXPECT_FALSE(locale::use("xx"));
    EXPECT_EQ(locale::get("menu", "file"), "File");
}

TEST_F(Locale, ListsTheUsableLanguageFilesWithTheirFlags)
{
    // Only two of these are listed: "fr-ca" fails the naming rule, and "it" has its name inside a
    // section instead of at the top. "sv" has no flag and so shows height 0.
    writeTree("locale", {{"fr-ca.locale", "locale = Québécois"},
                         {"it.locale", "[menu]\nlocale = Italiano"},
                         {"nl.locale", "locale = Nederlands\nflag = " +
                                           misc::MemToHexStr(readFile("locale/de.png")).toUtf8()},
                         {"sv.locale", "locale = Svenska"}});

    QStringList found;
    const auto languages = locale::availableLanguages();
    for (const auto& [code, name, flag] : languages.value())
        found.append(code + ' ' + name + ' ' + QString::number(flag.height()));
    EXPECT_THAT(found,
                testing::ElementsAre("de Deutsch 20", "en English 20", "nl Nederlands 20", "sv Svenska 0"));
    EXPECT_TRUE(logged("locale:: {fr-ca} does Not match convention"));
}

} // namespace
} // namespace qorda::test
