/*
 * Crashes a separate program in several ways and checks the report that it leaves and the notice
 * that it starts. The fixture runs the program, waits for both processes and returns what the
 * notice was told. The parameterised test then compares the report with the expected header and
 * log, line by line and byte by byte. Two further tests cover a report that cannot be written and
 * the arguments that count as a notice.
 */
#include "app/module_main_crash.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "platform/system.h"
#include "support/sandbox.h"

#include <QDateTime>
#include <QProcess>

#include <csignal>

namespace qorda::test {
namespace {

using testing::Matcher;

// One way to crash and what must be reported of it. The name is the argument for the faulting
// program and also becomes part of the test's name.
struct Fault {
    const char* name;
    std::uint64_t code; ///< The signal, or on Windows the exception.
    std::string target; ///< A regular expression.
    std::string message;
    qsizetype unwrittenLine = 0; ///< The length of the line that was being logged.
};

/// What the process that tells the user was given.
struct Notice {
    QString report;
    QString message;
};

class Crash : public Sandbox {
protected:
    Notice provoke(const char* fault) const
    {
        // The notice outlives the process that started it, and with it any pipe to that.
        const QString output = root + "notice";
        QProcess program;
        program.setStandardOutputFile(output);
        // Errors of the faulting program go to the test's own error output and stay out of the
        // file that is parsed below.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(FAULTING_PROGRAM, {fault});
        EXPECT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }));
        // On Linux, a process killed by a signal counts as a crash exit, so this demands that the
        // handler ends the process itself, with a failure code.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);

        // The notice may still be starting when the first process has ended. Two line breaks mean
        // that the report's name and the message are both complete.
        EXPECT_TRUE(waitUntil([&] { return readFile(output).count('\n') == 2; }));
        const QByteArrayList lines = readFile(output).split('\n');
        // Windows ends the lines of a program's output in CR LF.
        return {lines.value(0).trimmed(), lines.value(1).trimmed()};
    }
};

// The expected report from its first line up to the log, in order. Plain strings must match
// exactly; patterns stand where a value cannot be known beforehand.
std::vector<Matcher<std::string>> linesAbout(const Fault& fault, const QString& stamp)
{
    const std::string rule(80, '#');
    const QString system = "OS: " + misc::getOSVersion() + " on " + misc::getProcessorName() + " (" +
                           QString::number(platform::processorCount()) + " CPUs)";
    std::vector<Matcher<std::string>> lines = {
        "Please provide the following information at",
        main::supportUrl.toStdString(),
        "Just copy the whole file content in the text box, or attache the .txt file directly.",
        "",
        "[code]",
        rule,
        "ERROR @ " + stamp.toStdString(),
        main::userAgent.toStdString(),
        MatchesPattern("Error #" + std::to_string(fault.code) + " at address [1-9][0-9]*>" + fault.target +
                       " in <> line 0"),
        fault.message,
        system.toStdString(),
    };

    const platform::MemoryStatus memory = platform::memoryStatus();
    for (const auto& [label, total] : {std::pair("Available Physical Memory: ", memory.physical.total),
                                       std::pair("Available Virtual Memory:  ", memory.virtualSpace.total),
                                       std::pair("Available Swap:            ", memory.swap.total)}) {
        // The free amount changes between the crash and this call, so only the total is compared.
        // A total of 8589934592 bytes is shifted to 8192 MiB; a total of 0 means that the report
        // has no such line.
        if (total > 0)
            lines.push_back(MatchesPattern(label + ("[0-9]+ MiB / " + std::to_string(total >> 20)) + " MiB"));
    }
    // The empty string is what split() yields after the line break that ends the rule.
    lines.insert(lines.end(), {rule, ""});
    return lines;
}

class EveryFault : public Crash, public testing::WithParamInterface<Fault> {};

TEST_P(EveryFault, LeavesAWholeReportAndTellsTheUser)
{
    const Fault& fault = GetParam();
    // In POSIX notation this is 13 hours ahead of UTC, and the faulting program inherits it. A
    // stamp in local time would lie 13 hours past the upper limit below.
    qputenv("TZ", "FAR-13");
    // Whole seconds, like the stamp; with milliseconds, a crash within the same second would seem
    // to come before the start.
    const qint64 start = QDateTime::currentSecsSinceEpoch();

    const Notice notice = provoke(fault.name);

    EXPECT_EQ(notice.message.toStdString(), fault.message);
    // "crash/dump-2024-02-02_14-05-09 UTC.txt" becomes "2024-02-02_14-05-09 UTC".
    const QString stamp = notice.report.mid(std::strlen("crash/dump-")).chopped(std::strlen(".txt"));
    // The stamp is copied because replace() changes its string, and the original is needed for the
    // file name. The "t" in the format reads the "Z" as UTC.
    const QDateTime time = QDateTime::fromString(QString(stamp).replace(" UTC", "Z"), "yyyy-MM-dd_HH-mm-sst");
    EXPECT_GE(time.toSecsSinceEpoch(), start);
    EXPECT_LE(time.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());

    const QByteArray report = readFile(dataFolder + "crash/dump-" + stamp + ".txt");
    const qsizetype logStart = report.indexOf("\r\nlog:\r\n");
    // Has to stop the test here: without a log, the position is -1 and cannot be used for cutting.
    ASSERT_GT(logStart, 0);
    std::vector<std::string> lines;
    // Latin-1 turns each byte into one character and back, so the comparison sees the report's
    // bytes unchanged.
    for (const QString& line : QString::fromLatin1(report.first(logStart)).split("\r\n"))
        lines.push_back(line.toLatin1().toStdString());
    EXPECT_THAT(lines, testing::ElementsAreArray(linesAbout(fault, stamp)));

    // A line still being logged at the time of the fault must appear in the report in full, after
    // the finished ones.
    const QByteArray lastLine =
        fault.unwrittenLine > 0 ? "\r\n" + QByteArray(fault.unwrittenLine, 'x') : QByteArray();
    EXPECT_EQ(report.sliced(logStart),
              QByteArray("\r\nlog:\r\n\r\nfirst line\r\nGrünwald" + lastLine + "[/code]\r\n"));
}

#ifdef _WIN32
constexpr std::uint64_t accessViolation = 0xC0000005;
constexpr std::uint64_t stackOverflow = 0xC00000FD;

// Windows tells no address for an overflow, and its log file cannot be made to fault.
const Fault faults[] = {
    {"access", accessViolation, "4660", "Invalid memory access"},
    {"accessOnWorker", accessViolation, "4660", "Invalid memory access"},
    {"overflowOnWorker", stackOverflow, "0", "Stack overflow"},
    {"abort", SIGABRT, "0", "Abnormal termination"},
};
#else
// 4660 is the address to which the faulting program writes. An overflow faults wherever the
// worker's stack ends, so any address but 0 will do. The length of 2'000'000 must equal that of
// the line which the faulting program logs.
const Fault faults[] = {
    {"access", SIGSEGV, "4660", "Invalid memory access"},
    {"accessOnWorker", SIGSEGV, "4660", "Invalid memory access"},
    {"overflowOnWorker", SIGSEGV, "[1-9][0-9]*", "Stack overflow"},
    {"abort", SIGABRT, "0", "Abnormal termination"},
    {"accessWhileAnotherThreadLogs", SIGSEGV, "4660", "Invalid memory access", 2'000'000},
    {"accessWhileLogging", SIGSEGV, "4660", "Invalid memory access", 2'000'000},
};
#endif

INSTANTIATE_TEST_SUITE_P(Crash, EveryFault, testing::ValuesIn(faults),
                         [](const auto& test) { return test.param.name; });

TEST_F(Crash, IsToldEvenWhenItsReportCannotBeWritten)
{
    // A file with the name of the report folder, so that the folder cannot be created.
    writeFile("crash", "in the way");

    EXPECT_EQ(provoke("access").message, "Invalid memory access");
    EXPECT_EQ(readFile("crash"), "in the way");
}

TEST_F(Crash, NoticeCannotBeMadeToOpenAnythingButAReport)
{
    const QString report = "crash/dump-2024-02-02_14-05-09 UTC.txt";
    EXPECT_TRUE(main::isCrashNotice({"-crashreport", report, "Bus error"}));
    // A program, a path out of the folder, another file type, and a trailing line break, before
    // which "$" in a regular expression would still match.
    for (const QString& file : QStringList{"/bin/sh", "../" + report, report + ".exe", report + '\n'})
        EXPECT_FALSE(main::isCrashNotice({"-crashreport", file, "Bus error"})) << file.toStdString();
    EXPECT_FALSE(main::isCrashNotice({"-crashreport", report}));
}

} // namespace
} // namespace qorda::test
