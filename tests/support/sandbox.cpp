/*
 * Gives each test a temporary home, starts the program's basic modules in it, and offers helpers
 * for files, links, child programs, the log and progress. The constructor of Sandbox sets the
 * folders and environment before it starts settings, language and network, since these must not
 * see the real home. Progress requests reach the fixture through the window thread's queue, so the
 * readers of progress deliver that queue first. The destructor unbinds the fixture and deletes its
 * folder.
 */
#include "support/sandbox.h"

#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/ini.h"
#include "foundation/module_debugger.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

// Shows at most the first 2,000 bytes, escaped, so that a failed comparison of large files stays
// legible.
void PrintTo(const QByteArray& bytes, std::ostream* stream)
{
    *stream << testing::PrintToString(bytes.left(2000).toStdString());
}

namespace qorda::test {
namespace {

// The limit for one child program and for one wait, not for a whole test.
constexpr int patienceMs = 60'000;
constexpr int unprivilegedUser = 65534;

QString makeTemporaryFolder()
{
    QTemporaryDir folder(QDir::tempPath() + "/qorda-test-XXXXXX");
    // The object dies on return but the folder must outlive it; the destructor of Sandbox removes
    // it.
    folder.setAutoRemove(false);
    return folder.path() + '/';
}

} // namespace

// A failed assertion leaves only this function, so the caller goes on with the test, which is
// already marked as failed.
void writeFile(const QString& path, const QByteArray& content)
{
    QFileInfo(path).dir().mkpath(".");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

void writeTree(const QString& folder, const Tree& tree)
{
    for (const auto& [name, content] : tree.asKeyValueRange())
        writeFile(folder + '/' + name, content);
}

// An unreadable file gives a marker text instead of an error, which then shows up in the
// comparison.
QByteArray readFile(const QString& path)
{
    return files::read(path).value_or("<unreadable>");
}

Tree readTree(const QString& folder)
{
    Tree tree;
    for (const QString& name : misc::listFilesRecursive(folder))
        tree.insert(name, readFile(folder + '/' + name));
    return tree;
}

QString storable(const QString& name)
{
#ifdef _WIN32
    // The backslash is not in the set, since it parts folders: "a:b?.txt" becomes "a_b_.txt".
    static const QRegularExpression notAllowed(R"([\x01-\x1F"*:<>?|])");
    return QString(name).replace(notAllowed, "_");
#else
    return name;
#endif
}

// Names that become equal share one entry, and the last in map order wins: on Windows "a*b" and
// "a:b" both turn into "a_b", with the content of "a:b".
Tree storable(const Tree& tree)
{
    Tree stored;
    for (const auto& [name, content] : tree.asKeyValueRange())
        stored.insert(QDir::fromNativeSeparators(storable(name)), content);
    return stored;
}

#ifdef _WIN32
namespace {

/// Windows makes symbolic links for administrators, or for everybody in its developer mode.
bool makeSymbolicLink(const QString& link, const QString& target)
{
    // Windows must be told whether a link leads to a folder, so a relative target is resolved from
    // the link's folder, not from the current one.
    const QFileInfo resolved(QFileInfo(link).dir(), target);
    const DWORD flags =
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (resolved.isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    const std::wstring linkPath = QDir::toNativeSeparators(link).toStdWString();
    if (!::CreateSymbolicLinkW(linkPath.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
                               flags))
        return false;
    // Some versions of Wine report success and make nothing.
    const DWORD attributes = ::GetFileAttributesW(linkPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

bool systemMakesLinks()
{
    // Tried once per process with a real link to a folder; later calls reuse the answer.
    static const bool makes = [] {
        const QTemporaryDir scratch;
        return makeSymbolicLink(scratch.filePath("link"), scratch.path());
    }();
    return makes;
}
#else
bool systemMakesLinks()
{
    return true;
}
#endif

void makeLink(const QString& link, const QString& target)
{
    QFileInfo(link).dir().mkpath(".");
#ifdef _WIN32
    if (systemMakesLinks()) {
        ASSERT_TRUE(makeSymbolicLink(link, target)) << link.toStdString();
        return;
    }
#endif
    ASSERT_TRUE(QFile::link(target, link));
}

void setAge(const QString& file, std::chrono::seconds age)
{
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The age counts back from now: an age of 3,600 seconds sets the time of change to one hour
    // ago.
    ASSERT_TRUE(
        opened.setFileTime(QDateTime::currentDateTime().addSecs(-age.count()), QFile::FileModificationTime));
}

QByteArray run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // A program that asks a question meets the end of its input instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A failure is recorded but does not stop the test, and whatever the program printed is still
    // returned.
    EXPECT_TRUE(process.waitForFinished(patienceMs) && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, patienceMs);
}

// Must run on the window thread, whose events it handles. The marker is posted last, so once it
// has run, what was posted before it has run too.
void deliverRequests()
{
    bool reached = false;
    windowThread::post([&] { reached = true; });
    while (!reached)
        QCoreApplication::processEvents();
}

qsizetype timesLogged(const QString& text)
{
    return debugger::getLog().count(text);
}

testing::AssertionResult logged(const QString& text)
{
    const QString log = debugger::getLog();
    const qsizetype found = log.indexOf(text);
    if (found < 0)
        return testing::AssertionFailure() << "looked for: " << text.toStdString();
    // For a test that expected not to find it: the lines that led there.
    constexpr qsizetype shownLines = 10;
    const qsizetype end = log.indexOf(u'\n', found);
    const QStringList lines = log.first(end < 0 ? log.size() : end).split(u'\n');
    return testing::AssertionSuccess()
           << "found " << text.toStdString() << " after:\n"
           << lines.sliced(std::max(qsizetype{0}, lines.size() - shownLines)).join(u'\n').toStdString();
}

// More than `times` occurrences also satisfy the wait, and occurrences from before the call count.
testing::AssertionResult waitForLog(const QString& text, qsizetype times)
{
    return testing::AssertionResult(waitUntil([&] { return timesLogged(text) >= times; }))
           << "waited for: " << text.toStdString();
}

Sandbox::Sandbox() : root(makeTemporaryFolder())
{
    QDir().mkpath(dataFolder);
    QDir().mkpath(root + "tmp");
    // Relative names such as "deployment.ini" and "QORDA.ini" below depend on this, so it comes
    // before them.
    QDir::setCurrent(dataFolder);
    // Each system looks for the home and the temporary folder in variables of its own.
    for (const char* name : {"HOME", "USERPROFILE"})
        qputenv(name, QDir::toNativeSeparators(home.chopped(1)).toUtf8());
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        qputenv(name, QDir::toNativeSeparators(root + "tmp").toUtf8());
    // These variables would take precedence over the home folder and lead out of the sandbox.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CURRENT_DESKTOP"})
        qunsetenv(name);

    // Nothing listens on this port, so a test that forgets its server stays on this machine.
    deploy("homeServer", "http://127.0.0.1:1");
    settings::setFilename("QORDA.ini");
    locale::init();
    locale::use("en");
    http::startNetwork();
    // The handler holds a pointer to this fixture, so the destructor has to unbind it before
    // `progress` is gone.
    windowMain::progressEvent.bind([this](const auto& request) { progress.append(request); });
}

Sandbox::~Sandbox()
{
    if (HasFailure())
        std::cout << "The end of the log:" << debugger::getLog().right(6000).toStdString() << '\n';
    windowMain::progressEvent.bind({});
    files::remove(root);
}

void Sandbox::deploy(const QString& key, const QString& value)
{
    // Overrides from earlier calls are loaded and kept; only the value of `key` changes. The file
    // is written before prepareGlobals runs, so that it can take effect.
    ini::Document overrides = ini::Document::load("deployment.ini").value_or(ini::Document());
    overrides.setValue("", key, value);
    writeFile("deployment.ini", overrides.toBytes());
    main::prepareGlobals();
}

void Sandbox::dropPrivileges() const
{
    // Windows has no user for whom read-only files are writable.
#ifndef _WIN32
    if (geteuid() != 0)
        return;
    // Only root may give files away, so this must come before setuid, after which the process
    // cannot become root again. The "h" changes links themselves instead of their targets.
    run("chown", {"-hR", QString::number(unprivilegedUser), root});
    ASSERT_EQ(setuid(unprivilegedUser), 0);
#endif
}

QStringList Sandbox::progressTexts(windowMain::ProgressRow row) const
{
    deliverRequests();
    QStringList texts;
    for (const windowMain::progressRequest& request : progress) {
        // A request with keepText leaves the shown text alone, so it adds none here;
        // progressValues still lists its value.
        if (request.row == row && request.text != windowMain::keepText)
            texts.append(request.text);
    }
    return texts;
}

QString Sandbox::lastProgressText(windowMain::ProgressRow row) const
{
    const QStringList texts = progressTexts(row);
    // Without texts the index is -1, for which value() returns an empty string.
    return texts.value(texts.size() - 1);
}

QList<int> Sandbox::progressValues(windowMain::ProgressRow row) const
{
    deliverRequests();
    QList<int> values;
    for (const windowMain::progressRequest& request : progress) {
        if (request.row == row)
            values.append(request.value);
    }
    return values;
}

testing::AssertionResult Sandbox::waitForProgress(windowMain::ProgressRow row, const QString& text) const
{
    // Every check delivers waiting requests and searches all texts so far, so a text that has
    // since been replaced is still found.
    return testing::AssertionResult(waitUntil([&] { return progressTexts(row).contains(text); }))
           << "waited for \"" << text.toStdString() << "\" and saw "
           << progressTexts(row).join(" | ").toStdString();
}

} // namespace qorda::test
