/*
 * Asks the platform layer about the machine, the clock, the home folder and the 7-Zip program, and
 * checks what should hold on whatever computer runs the tests. The searches for the folder and the
 * program are steered through environment variables, set with the helpers of host.h. What they
 * should find lies below the sandbox's root.
 */
#include "host.h"
#include "platform/system.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

using System = Sandbox;

TEST_F(System, KnowsTheComputerAndItsUser)
{
    for (const std::string& fact : {releaseName(), computerName(), userName()}) {
        EXPECT_FALSE(fact.empty());
        // The length 3 keeps the NUL in the set; without it the view would end there, and a fact
        // with a stray NUL would pass.
        EXPECT_EQ(fact.find_first_of(std::string_view("\"\n\0", 3)), fact.npos) << fact;
    }
    EXPECT_NE(releaseName(), systemName());
    EXPECT_FALSE(processorName().starts_with(' '));

    const MemoryAmount memory = memoryStatus().physical;
    EXPECT_GT(memory.total, 256U << 20);
    EXPECT_GT(memory.available, 0U);
    EXPECT_LT(memory.available, memory.total);

    EXPECT_TRUE(executablePath().is_absolute());
    EXPECT_EQ(executablePath().stem(), "platform_tests");
}

TEST_F(System, TheWallClockIsWholeQuarterHoursFromUniversalTime)
{
    constexpr std::int64_t quarterHour = 15 * 60;
    constexpr std::int64_t widestOffset = 14 * 60 * 60;
    // The two moments lie 15,000,000 seconds or about 174 days apart, so a zone with summer time
    // shows both its offsets.
    for (const std::int64_t utc : {1'516'000'000, 1'531'000'000}) {
        const std::int64_t offset = localWallClock(utc) - utc;
        EXPECT_EQ(offset % quarterHour, 0) << offset;
        EXPECT_LE(std::abs(offset), widestOffset) << offset;
    }
}

TEST_F(System, TakesTheHomeFolderFromTheEnvironmentBeforeTheAccount)
{
    setVariable(host::homeVariable, utf8(root() / u8"Jörg"));
    EXPECT_EQ(homeFolder(), root() / u8"Jörg");

    setVariable(host::homeVariable, std::nullopt);
    EXPECT_TRUE(homeFolder().is_absolute());
}

TEST_F(System, PrefersThePrivateSevenZipAndNamesItInFull)
{
    const Path program = Path("7z") / host::sevenZipName;
    const Path systems = root() / "bin" / host::sevenZipName;
    putScript(systems, "");

    setVariable("PATH", "bin");
    EXPECT_NE(findSevenZip("7z"), systems) << "A relative folder could be anybody's";

    setVariable("PATH", utf8(systems.parent_path()));
    // A folder under the program's name must not count as the program, so the search has to find a
    // file elsewhere.
    create_directories(program);
    EXPECT_TRUE(is_regular_file(findSevenZip("7z")));

    remove(program);
    putScript(program, "");
    EXPECT_EQ(findSevenZip("7z"), std::filesystem::current_path() / program);
}

} // namespace
} // namespace qorda::platform
