/*
 * Posts progress texts and rebuilds from a second thread and from the window thread, then checks
 * that nothing runs before delivery, that the texts keep their order, and that two rebuild posts
 * become one call.
 */
#include "foundation/window_requests.h"
#include "support/sandbox.h"

#include <thread>

namespace qorda::test {
namespace {

using WindowRequests = Sandbox;

TEST_F(WindowRequests, NeverWaitAndArriveOnTheWindowThreadInOrderWithRebuildsMerged)
{
    int rebuilds = 0;
    RebuildRequest rebuild;
    rebuild.bind([&] {
        EXPECT_TRUE(windowThread::isCurrent());
        ++rebuilds;
    });

    std::jthread([&] {
        EXPECT_FALSE(windowThread::isCurrent());
        windowMain::progressMod(10, "first");
        rebuild.post();
        rebuild.post();
    }).join();
    // Queued even though it comes from the window thread itself, hence the empty `progress` below.
    windowMain::progressMod(20, "second");
    EXPECT_TRUE(progress.isEmpty());

    EXPECT_THAT(progressTexts(windowMain::ProgressRow::mod), testing::ElementsAre("first", "second"));
    EXPECT_EQ(rebuilds, 1);

    rebuild.post();
    deliverRequests();
    EXPECT_EQ(rebuilds, 2);
}

} // namespace
} // namespace qorda::test
