/*
 * Looks up the program's texts by group and key, first in the language in use and then in English,
 * and lists the languages on offer with their flags. `init` has to run first: it sets the folder
 * that every file name here is built on and fills the English texts. `use` then replaces the
 * current texts, which `getEx` and `get` read through `lookUp`. These texts, the current code and
 * the loaded flags are shared state without a lock.
 */
#include "foundation/module_locale.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/module_debugger.h"
#include "foundation/module_images.h"
#include "foundation/module_misc.h"

#include <QRegularExpression>

namespace qorda::locale {
namespace {

constexpr int flagSize = 20;

// The anchors make the whole code consist of letters: "en" passes, "pt-BR" and "de2" do not.
const QRegularExpression RegExpAlpha(R"(\A[A-Za-z]+\z)");

QString path;
Texts englishTexts;
Texts currentTexts;
QString currentCode;
QHash<QString, QImage> flags;

std::optional<ini::Document> openFile(const QString& code)
{
    return ini::Document::load(path + code + ".locale");
}

// A missing file and a missing key both give an empty string, so callers test for that alone.
QString headerKey(const std::optional<ini::Document>& file, const QString& key)
{
    return file ? file->value("", key).value_or(QString()) : QString();
}

QString lookUp(const QString& group, const QString& key)
{
    const bool isTag = group == "tags";
    // Group "Main Menu" with key "Save As" is looked up as "main_menu/save_as".
    const QString lookupKey = QString(group + '/' + key).toLower().replace(u' ', u'_');

    // An entry with an empty text counts as missing, so English fills in for it.
    if (QString found = currentTexts.value(lookupKey); !found.isEmpty())
        return found;
    if (!isTag)
        debugger::add("locale::getEx() - failed to load '", lookupKey, "' from '", currentCode, "'");

    if (QString found = englishTexts.value(lookupKey); !found.isEmpty())
        return found;
    // A tag without a translation is shown as it was passed, with its own case and spaces, not in
    // the form used for the lookup.
    if (isTag)
        return key;
    debugger::add("locale::getEx() - failed to load fallback for '", lookupKey, "'");
    return '<' + lookupKey + '>';
}

/// Goes over the text once, so that braces in a value are never taken for a further placeholder.
QString fillPlaceholders(const QString& text, const Texts& values)
{
    static const QRegularExpression placeholder(R"(\{([^{}]*)\})");
    QString filled;
    qsizetype position = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        filled += QStringView(text).sliced(position, match.capturedStart() - position);
        // An unknown name keeps its braces. With a = "{b}" and b = "3", "{a} of {b}" becomes "{b}
        // of 3".
        filled += values.value(match.captured(1), match.captured());
        position = match.capturedEnd();
    }
    return filled + text.sliced(position);
}

QImage loadFlag(const QString& code)
{
    // A flag in the language file wins over the picture file, even when its digits turn out not to
    // decode; the result is then a null image.
    if (const QString digits = headerKey(openFile(code), "flag"); !digits.isEmpty()) {
        debugger::add("locale::getFlag() - load flag from hex string");
        return images::decode(misc::HexStrToMem(digits).value_or(QByteArray()));
    }

    const QString file = path + code + ".png";
    if (!files::hasContent(file)) {
        debugger::add("locale::getFlag() - flag {", file, "} not found");
        return {};
    }
    debugger::add("locale::getFlag() - load flag from file");
    return images::load(file);
}

} // namespace

void init()
{
    // A path that is set marks the work as done, so a further call changes nothing.
    if (!path.isEmpty())
        return;

    debugger::add("locale::init()");
    path = misc::path("locale");
    debugger::add("locale::path$ = ", path);
    debugger::add("locale::RegExpAlpha = ", qHash(RegExpAlpha));

    misc::CreateDirectory(path);
    for (const QString name : {"en.locale", "de.locale", "en.png", "de.png"})
        misc::extractBinary(path + name, files::builtIn("locale/" + name), misc::Overwrite::yes);
    // Comes after the extraction, as it reads one of the files just written.
    loadFile("en", englishTexts);
}

bool use(const QString& code)
{
    debugger::add("locale::use(", code, ")");
    currentCode = code;
    // Cleared before the file is opened, so that after a failure every lookup falls through to
    // English instead of finding the previous language. The current code stays the one asked for.
    currentTexts.clear();

    if (code == "en") {
        currentTexts = englishTexts;
        return true;
    }

    const auto file = openFile(code);
    if (!file) {
        debugger::add("locale:: locale '", code, "' can not be opened! use fallback locale (en)");
        return false;
    }
    debugger::add("locale:: use locale ", code, " (", headerKey(file, "locale"), ")");
    currentTexts = file->groupedValues();
    return true;
}

QString getCurrentLocale()
{
    return currentCode;
}

QString getEx(const QString& group, const QString& key, const Texts& values)
{
    if (group.isEmpty() || key.isEmpty())
        return {};
    // Line breaks are replaced before values are filled in, so a backslash and n inside a value
    // stay as they are.
    const QString text = lookUp(group == "category" ? "tags" : group, key).replace("\\n", "\r\n");
    return values.isEmpty() ? text : fillPlaceholders(text, values);
}

QString get(const QString& group, const QString& key)
{
    return getEx(group, key, {});
}

bool loadFile(const QString& code, Texts& texts)
{
    const auto file = openFile(code);
    // Merges into what `texts` holds: equal keys are replaced, others stay. When the file can't be
    // opened, `texts` is untouched.
    if (file)
        texts.insert(file->groupedValues());
    return file.has_value();
}

QImage getFlag(const QString& code)
{
    if (flags.contains(code))
        return flags.value(code);

    QImage flag = misc::resizeCenterImage(loadFlag(code), flagSize, flagSize);
    // A failure is not remembered, so the next call tries to load the flag again.
    if (flag.isNull())
        debugger::add("locale::getFlag() - could not load image");
    else
        flags.insert(code, flag);
    return flag;
}

// None when the folder can't be listed, but an empty list when no file in it qualifies. A language
// without a name in its header is left out; one without a flag is kept.
std::optional<QList<Language>> availableLanguages()
{
    const auto names = files::list(path, platform::EntryKind::file);
    if (!names) {
        debugger::add("error examine directory 'localisation'");
        return std::nullopt;
    }

    QList<Language> languages;
    for (const QString& fileName : *names) {
        if (files::extension(fileName) != "locale")
            continue;
        debugger::add("locale:: found localisation file ", fileName);

        const QString code = files::stem(fileName);
        if (!RegExpAlpha.match(code).hasMatch()) {
            debugger::add("locale:: {", code, "} does Not match convention");
        } else if (const QString name = headerKey(openFile(code), "locale"); !name.isEmpty()) {
            debugger::add("locale:: add localisation to list: {", code, "} = {", name, "}");
            languages.append({code, name, getFlag(code)});
        }
    }
    return languages;
}

} // namespace qorda::locale
