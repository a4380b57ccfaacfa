#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

/// The texts that the user sees. `init` and `use` run at start-up, before any other thread looks a text up;
/// after that lookups may run on any thread.
namespace qorda::locale {

using Texts = QHash<QString, QString>;

/// Writes the built-in language files into the folder "locale" and loads the English texts.
void init();

/// False when the language has no file; every text is then the English one.
bool use(const QString& code);
QString getCurrentLocale();

/// The text in the current language, else in English, with each "{name}" replaced from `values`. An unknown
/// tag is returned as it is, any other unknown key in angle brackets.
QString getEx(const QString& group, const QString& key, const Texts& values);
QString get(const QString& group, const QString& key);

/// Adds the texts of a language file to `texts`, by "group/key".
bool loadFile(const QString& code, Texts& texts);

/// The 20 x 20 flag of a language, or a null image. Window thread only.
QImage getFlag(const QString& code);

struct Language {
    QString code;
    QString name;
    QImage flag;
};

/// The languages that have a usable file; none when the folder cannot be listed. Window thread only.
std::optional<QList<Language>> availableLanguages();

} // namespace qorda::locale
