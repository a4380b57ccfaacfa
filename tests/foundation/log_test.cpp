/*
 * Checks that log lines are kept in memory from the first, reach a file once it can be opened, and
 * stay whole when several threads add them.
 */
#include "foundation/module_debugger.h"
#include "support/sandbox.h"

#include <thread>

namespace qorda::test {
namespace {

using Log = Sandbox;

TEST_F(Log, ReachesItsFileOnlyOnceThatIsNamedAndCanBeOpened)
{
    debugger::add("early");
    debugger::setLogFile("later/qorda.log");
    // The folder is missing, so this line stays in memory only and is not written to the file
    // later.
    debugger::add("no folder yet");
    writeFile("later/qorda.log", "the previous run");
    debugger::deleteLogFile();
    debugger::add("mod {", QString("Brücke"), "} has ", 3, " files");
    // While the log has its file open, Windows lets nobody else read it.
    debugger::setLogFile({});

    EXPECT_EQ(readFile("later/qorda.log"), "mod {Brücke} has 3 files\r\n");
    EXPECT_TRUE(debugger::getLog().endsWith("\r\nearly\r\nno folder yet\r\nmod {Brücke} has 3 files"));
}

TEST_F(Log, KeepsTheLinesOfManyThreadsWhole)
{
    const QString line(1001, u'ä');
    std::vector<std::jthread> writers(4);
    for (std::jthread& writer : writers) {
        writer = std::jthread([&] {
            for (int count = 0; count < 100; ++count)
                debugger::add("<", line, ">");
        });
    }
    // Destroying a jthread joins it, so all 4 * 100 lines are in the log before they are counted.
    writers.clear();
    EXPECT_EQ(timesLogged("\r\n<" + line + '>'), 400);
}

} // namespace
} // namespace qorda::test
