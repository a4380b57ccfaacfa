/*
 * Hands pieces of work to `threads::start` and checks two things: that six of them can block at
 * the same moment, and that work started one piece after another mostly meets a thread that has
 * served before. Both tests read the process-wide count `threads::running()`, so they begin by
 * waiting until it is zero.
 */
#include "foundation/threads.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <future>
#include <thread>

namespace qorda {
namespace {

using namespace std::chrono_literals;

void awaitNoWork()
{
    for (auto waited = 0ms; threads::running() != 0; waited += 1ms) {
        ASSERT_LT(waited, 10s) << "work that never ended";
        std::this_thread::sleep_for(1ms);
    }
}

TEST(Threads, RunWorkThatWaitsForOtherWorkSideBySide)
{
    awaitNoWork();
    constexpr int pieces = 6;
    // Seven parties, the six pieces and the test itself: nobody gets past before six threads run
    // side by side.
    std::barrier allThere(pieces + 1);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int piece = 0; piece < pieces; ++piece)
        ASSERT_TRUE(threads::start([&, released] {
            allThere.arrive_and_wait();
            released.wait();
        }));

    allThere.arrive_and_wait();
    EXPECT_EQ(threads::running(), pieces);
    release.set_value();
    awaitNoWork();
}

TEST(Threads, GiveTheNextWorkToAThreadThatHasFinishedInsteadOfEndingIt)
{
    awaitNoWork();
    int mostOnOneThread = 0;
    for (int piece = 0; piece < 200; ++piece) {
        std::promise<int> ran;
        // Each piece leaves Qt's thread-local data of a match behind, which the end of a thread would have
        // to tear down.
        ASSERT_TRUE(threads::start([&ran, piece] {
            static const QRegularExpression name(R"(\A([a-z]+_)+[0-9]+\z)");
            EXPECT_TRUE(name.match(QString("okoro_valley_bus_%1").arg(piece)).hasMatch());
            // Counts per thread: a new thread reports 1, one that serves again reports one more
            // than last time.
            thread_local int servedHere = 0;
            ran.set_value(++servedHere);
        }));
        mostOnOneThread = std::max(mostOnOneThread, ran.get_future().get());
        // `ran` is set before its piece has ended, so without this wait the next piece could find
        // that thread still busy.
        awaitNoWork();
    }
    EXPECT_GE(mostOnOneThread, 100) << "a thread was started for most pieces";
}

} // namespace
} // namespace qorda
