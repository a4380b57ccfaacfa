#include "corpus.h"
#include "foundation/json.h"
#include "repository/module_repository_formats.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace qorda {
namespace {

/// What reading one file gave, as a child process reports it.
struct Verdict {
    bool accepted = false;
    /// Whether what was read agrees with Qt's reader, for a file that both accept.
    bool agrees = false;
    bool comparedWithQt = false;
    qint64 peakGrowthKiB = 0;
};

struct ChildRun {
    Verdict verdict;
    bool endedNormally = false;
    double milliseconds = 0;
};

/// The value as the program's reader sees it. Fields take true and false for the numbers 1 and 0.
QJsonValue asRead(json::Reader& reader)
{
    switch (reader.peek()) {
    case '{': {
        QJsonObject object;
        reader.forEachMember(
            [&](std::string_view name) { object.insert(QString::fromUtf8(name), asRead(reader)); });
        return object;
    }
    case '[': {
        QJsonArray array;
        reader.forEachElement([&] { array.append(asRead(reader)); });
        return array;
    }
    case '"':
        return reader.text();
    case 'n':
        reader.skip();
        return QJsonValue::Null;
    default:
        return reader.decimal();
    }
}

QJsonValue withFlagsAsNumbers(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member)
            *member = withFlagsAsNumbers(*member);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(withFlagsAsNumbers(element));
        return array;
    }
    return value;
}

qint64 residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0;
    statm >> pages >> pages;
    return pages * sysconf(_SC_PAGESIZE) / 1024;
}

/// Reads the file as the loader reads a mod index, and compares what it read with Qt's reader.
Verdict readAsTheProgramDoes(const QString& file)
{
    Verdict verdict;
    const qint64 residentBefore = residentKiB();
    json::Parsed parsed = json::parseFile(file);
    verdict.accepted = parsed.root.has_value();
    if (verdict.accepted) {
        qint64 memory = qint64{64} << 20;
        if (parsed.root->isObject())
            repository::readModIndex(*parsed.root, memory);

        // Qt takes only an object or an array for a whole document, and the program reads no other, so for
        // the values both read each file as the only element of an array.
        QFile opened(file);
        const QByteArray inArray =
            opened.open(QIODevice::ReadOnly) ? '[' + opened.readAll() + ']' : QByteArray();
        const QJsonDocument expected = QJsonDocument::fromJson(inArray);
        const auto read = json::parse(inArray).root;
        verdict.comparedWithQt = expected.isArray() && read;
        if (verdict.comparedWithQt) {
            QJsonValue value;
            json::readRoot(read->padded(), [&](json::Reader& reader) {
                reader.forEachElement([&] { value = asRead(reader); });
            });
            verdict.agrees = value == withFlagsAsNumbers(expected.array().first());
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    verdict.peakGrowthKiB = usage.ru_maxrss - residentBefore;
    return verdict;
}

/// In a process of its own, so that a fault in one file ends only that process.
ChildRun readInChildProcess(const QString& file)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Verdict verdict = readAsTheProgramDoes(file);
        const bool written = write(channel[1], &verdict, sizeof verdict) == sizeof verdict;
        _exit(written ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(channel[1]);
    ChildRun run;
    const bool told = read(channel[0], &run.verdict, sizeof run.verdict) == sizeof run.verdict;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    run.endedNormally = told && WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS;
    return run;
}

TEST(JsonCorpus, AcceptsEverySoundDocumentAsQtReadsItAndRefusesEveryBrokenOne)
{
    QORDA_REQUIRE_CORPORA();
    const QStringList files = test::corpusFiles("json/test_parsing", {"*.json"});
    ASSERT_FALSE(files.isEmpty());

    QMap<QChar, int> acceptedOfKind;
    QMap<QChar, int> filesOfKind;
    double slowest = 0;
    qint64 mostKiB = 0;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        const ChildRun run = readInChildProcess(file);
        ASSERT_TRUE(run.endedNormally) << name.toStdString();
        ++filesOfKind[name[0]];
        acceptedOfKind[name[0]] += run.verdict.accepted;
        slowest = std::max(slowest, run.milliseconds);
        mostKiB = std::max(mostKiB, run.verdict.peakGrowthKiB);

        if (name.startsWith("y_")) {
            EXPECT_TRUE(run.verdict.accepted) << name.toStdString();
            EXPECT_TRUE(run.verdict.comparedWithQt) << name.toStdString();
            EXPECT_TRUE(run.verdict.agrees) << name.toStdString();
        } else if (name.startsWith("n_")) {
            EXPECT_FALSE(run.verdict.accepted) << name.toStdString();
        }
    }
    for (const auto [kind, count] : filesOfKind.asKeyValueRange())
        std::printf("%c_: %d files, %d accepted, %d refused\n", kind.toLatin1(), count, acceptedOfKind[kind],
                    count - acceptedOfKind[kind]);
    std::printf("The slowest file took %.1f ms, the costliest %lld KiB more memory\n", slowest,
                static_cast<long long>(mostKiB));
}

} // namespace
} // namespace qorda
