/*
 * Runs an install in a program of its own that is killed or made to fail at a chosen step, then
 * loads the library in this process and checks what the load makes of the remains. A round goes
 * from a fresh game folder through the doomed install and mods::freeAll() to loadLibrary(), and
 * ends with a look at the mod, its backups and the swap folder. Two tests write such remains by
 * hand instead.
 */
#include "foundation/files.h"
#include "library/fixture.h"

#include <QProcess>

/// Begins a test that cuts an install short at its calls that rename and delete: only on Linux can a program
/// have the C library's replaced by its own.
#ifdef __linux__
#define QORDA_REQUIRE_DOOMED_INSTALLER() static_cast<void>(0)
#else
// GTEST_SKIP() returns from the function it stands in, so this belongs in the test body itself: in
// a helper it would end only the helper.
#define QORDA_REQUIRE_DOOMED_INSTALLER()                                                                     \
    GTEST_SKIP() << "Only on Linux can the C library's calls that rename and delete be replaced"
#endif

namespace qorda::test {
namespace {

using testing::AnyOf;
using testing::ElementsAre;
using testing::IsEmpty;

class InterruptedInstall : public LibraryTest {
protected:
    /// Whether the install got to its end without meeting its fate.
    bool installDoomed(const QString& archive, const QString& fate, int step) const
    {
        QProcess installer;
        installer.start(DOOMED_INSTALLER, {game, archive, fate, QString::number(step)});
        EXPECT_TRUE(installer.waitForFinished(-1));
        return installer.exitStatus() == QProcess::NormalExit && installer.exitCode() == 0;
    }

    /// Cuts the replacement of a mod short at each of its steps in turn.
    void expectAWholeModAfterEachStep(const QString& fate)
    {
        // The archive brings a settings.lua of its own, but newMod expects the bytes of the old
        // mod's, so an install that overwrites them fails the comparison below.
        const QString archive = modArchive(id, with(newMod, {{"settings.lua", "the defaults"}}));
        int timesOutOfPlace = 0;
        bool completed = false;
        // Ends at the first step number that the install outlives.
        for (int step = 1; !completed && !HasFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            ASSERT_LT(step, 100);
            files::remove(game + "QORDA");
            files::remove(game + "mods");
            addMod(id, oldMod);

            completed = installDoomed(archive, fate, step);
            // Has to look before loadLibrary(), which puts a missing mod back.
            timesOutOfPlace += files::exists(game + "mods/" + id) ? 0 : 1;
            mods::freeAll();
            loadLibrary();

            // Once the install has completed, both choices are newMod, so the old mod no longer
            // passes.
            EXPECT_THAT(filesOf(id), AnyOf(completed ? newMod : oldMod, newMod));
            EXPECT_THAT(installedKeys(), ElementsAre(id));
            EXPECT_THAT(entriesOf(swaps) + entriesOf(game + "QORDA/install"), IsEmpty());
            if (filesOf(id) == newMod) {
                EXPECT_EQ(listedBackups().size(), 1);
            }
        }
        // After a single failure the install itself puts the old mod back.
        EXPECT_EQ(timesOutOfPlace, fate == "stumbles" ? 0 : 1);
    }

    const QString id = "ann_bridge_1";
    const QString swaps = game + "QORDA/swap/";
    // A byte order mark, a CRLF and a byte that is not UTF-8 show whether the file is carried over
    // byte by byte.
    const Tree settings = {{"settings.lua", "\xEF\xBB\xBFmy own\r\n\xFF"}};
    const Tree oldMod = with(with(modFiles("Bridge", 1), {{"res/old", "old"}}), settings);
    const Tree newMod = with(with(modFiles("Bridge", 2), {{"res/new", "new"}}), settings);
};

TEST_F(InterruptedInstall, KilledAtAnyStepLeavesTheOldOrTheNewModWithItsSettings)
{
    QORDA_REQUIRE_DOOMED_INSTALLER();
    expectAWholeModAfterEachStep("killed");
}

TEST_F(InterruptedInstall, AFailedStepIsRolledBack)
{
    QORDA_REQUIRE_DOOMED_INSTALLER();
    expectAWholeModAfterEachStep("stumbles");
}

TEST_F(InterruptedInstall, AFailedRollBackIsMadeUpForByTheNextLoad)
{
    QORDA_REQUIRE_DOOMED_INSTALLER();
    expectAWholeModAfterEachStep("fails");
}

// An "old" beside a "new" goes back to mods if nothing is there (b), while an "old" alone is what
// an uninstall left and is deleted (e). A "new" alone is dropped, with its mod in place (a) or
// without (d).
TEST_F(InterruptedInstall, TheNextLoadKnowsEachStateOfASwap)
{
    const Tree remains = {{"res/old", "old"}};
    writeTree(game, inFolder("mods/a_staged_1", oldMod));
    writeTree(swaps + "a_staged_1.1/new", newMod);
    writeTree(swaps + "b_aside_1.2", with(inFolder("old", oldMod), inFolder("new", newMod)));
    writeTree(game, inFolder("mods/c_swapped_1", newMod));
    writeTree(swaps + "c_swapped_1.1/old", remains);
    writeTree(swaps + "d_first_1.1/new", newMod);
    writeTree(swaps + "e_uninstalled_1.1/old", remains);
    loadLibrary();

    EXPECT_EQ(readTree(game + "mods"),
              with(with(inFolder("a_staged_1", oldMod), inFolder("b_aside_1", oldMod)),
                   inFolder("c_swapped_1", newMod)));
    EXPECT_THAT(entriesOf(swaps), IsEmpty());
}

TEST_F(InterruptedInstall, AModThatCannotBePutBackIsKeptThroughLaterInstalls)
{
    const Tree swap = with(inFolder("old", oldMod), inFolder("new", newMod));
    writeTree(swaps + id + ".1", swap);
    addMod(id, modFiles("Copied in by hand"));

    loadLibrary();
    EXPECT_EQ(install(modArchive(id, modFiles("Later"))), installed);
    EXPECT_EQ(readTree(swaps + id + ".1"), swap);
}

TEST_F(InterruptedInstall, APackThatIsKilledLeavesNoBackup)
{
    addMod(id, oldMod);
    const QString archive = modArchive(id, newMod);
    wrapSevenZip("kills its parent when packing");

    // Step 1000 lies beyond the steps of an install, so it is the wrapped 7-Zip that ends it.
    EXPECT_FALSE(installDoomed(archive, "killed", 1000));
    // Counted before listedBackups(), after which the unfinished backup is gone.
    EXPECT_EQ(entriesOf(backups).size(), 1);
    EXPECT_THAT(listedBackups(), IsEmpty());
    EXPECT_THAT(entriesOf(backups), IsEmpty());
    EXPECT_EQ(filesOf(id), oldMod);
}

} // namespace
} // namespace qorda::test
