#pragma once

#include "foundation/window_requests.h"

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

void PrintTo(const QString& text, std::ostream* stream);
void PrintTo(const QByteArray& bytes, std::ostream* stream);

namespace qorda::test {

/// A whole text that a Perl-like regular expression describes, as GoogleTest's own matcher takes it on Linux
/// only.
MATCHER_P(MatchesPattern, pattern, "matches " + testing::PrintToString(pattern))
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromStdString(pattern)))
        .match(QString::fromStdString(arg))
        .hasMatch();
}

/// The content of files by their paths below some folder.
using Tree = QMap<QString, QByteArray>;

/// Creates the folders on the way.
void writeFile(const QString& path, const QByteArray& content);
void writeTree(const QString& folder, const Tree& tree);
QByteArray readFile(const QString& path);
Tree readTree(const QString& folder);
/// Makes a symbolic link, relative targets relative to the link's folder. Where the system cannot make one,
/// Windows gets a shortcut of its shell in its place; tests that need the link itself skip there.
void makeLink(const QString& link, const QString& target);
bool systemMakesLinks();
#define QORDA_REQUIRE_SYMBOLIC_LINKS()                                                                       \
    do {                                                                                                     \
        if (!qorda::test::systemMakesLinks())                                                                \
            GTEST_SKIP() << "This system makes no symbolic links for this user";                             \
    } while (false)
void setAge(const QString& file, std::chrono::seconds age);

/// A relative name as the system can store it: Windows allows no '"', '*', ':', '<', '>', '?' or '|' in
/// names, which become '_' there, and parts folders with a backslash too. Elsewhere the name stays as it is.
QString storable(const QString& name);
Tree storable(const Tree& tree);

/// Runs a program that must succeed, and returns its output.
QByteArray run(const QString& program, const QStringList& arguments, const QString& folder = {});

/// Handles window events until the condition holds. False when that takes unreasonably long.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition);

/// Runs what has been posted to the window thread so far.
void deliverRequests();

testing::AssertionResult logged(const QString& text);
testing::AssertionResult waitForLog(const QString& text, qsizetype times = 1);
qsizetype timesLogged(const QString& text);

/// A program that has started in an empty home of its own, in English: the data folder is the current folder.
class Sandbox : public testing::Test {
protected:
    Sandbox();
    ~Sandbox() override;

    /// Overrides one deployment value.
    static void deploy(const QString& key, const QString& value);

    /// Goes on as a user to whom permissions apply, also when the tests were started by root.
    void dropPrivileges() const;

    /// The texts that a progress row has been given so far. Not recorded once a real window takes them.
    QStringList progressTexts(windowMain::ProgressRow row) const;
    /// The last of them; empty without any.
    QString lastProgressText(windowMain::ProgressRow row) const;
    QList<int> progressValues(windowMain::ProgressRow row) const;
    testing::AssertionResult waitForProgress(windowMain::ProgressRow row, const QString& text) const;

    const QString root; ///< With a separator at its end, like the other folders.
    const QString home = root + "home/";
    const QString dataFolder = home + ".qorda/";
    QList<windowMain::progressRequest> progress;
};

} // namespace qorda::test
