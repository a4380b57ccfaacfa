/*
 * Checks the file functions against what Linux adds to a file system: links, pipes, devices,
 * permission bits and process limits. The tests use relative paths, since the fixture makes a
 * fresh scratch folder the current one. Tests that depend on permissions being enforced, or that
 * lower process limits, hand their body to `unprivileged`, which runs it in a child process and
 * passes failures back through its output and exit status. The link tests share `plantLinks` and
 * `expectCanaryUntouched`: one builds the bait, the other proves that nothing followed a link to
 * it.
 */
#include "host.h"
#include "sandbox.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace qorda::platform {
namespace {

using std::filesystem::create_symlink;
using testing::ElementsAre;
using testing::FieldsAre;

class LinuxFiles : public Sandbox {
protected:
    /// Runs `checks` in a child process, as a user whom permissions bind.
    template <typename Checks>
    void unprivileged(Checks checks)
    {
        const auto child = [&] {
            constexpr uid_t nobody = 65534;
            // Root ignores permission bits, so it has to become another user. The folder is handed
            // over first, because after `setuid` the process could no longer change its owner.
            const bool isBound =
                ::geteuid() != 0 || (::chown(".", nobody, nobody) == 0 && ::setuid(nobody) == 0);
            if (isBound)
                checks();
            // Failed expectations are recorded only in the memory of the child. They are printed
            // here and folded into the exit code, as the parent sees nothing else.
            const auto& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int part = 0; part < result.total_part_count(); ++part)
                std::cerr << result.GetTestPartResult(part);
            // `_Exit` runs no destructors, so the child does not delete the scratch folder that
            // the fixture in the parent still owns.
            std::_Exit(isBound && !HasFailure() ? EXIT_SUCCESS : EXIT_FAILURE);
        };
        EXPECT_EXIT(child(), testing::ExitedWithCode(EXIT_SUCCESS), "");
    }
};

mode_t modeOf(const Path& path)
{
    // `symlink_status` describes a link itself rather than its target. The permission bits have
    // the POSIX octal values, set-user-ID and set-group-ID included.
    return static_cast<mode_t>(symlink_status(path).permissions());
}

/// A tree with links that lead out of it, to things that must stay exactly as they are.
void plantLinks()
{
    put("outside/canary");
    ::chmod("outside/canary", 0400);
    ::chmod("outside", 0750);
    put("tree/inner/file");
    // A relative target counts from the folder that holds the link, hence two steps up here and
    // one for `file-link`.
    create_symlink("../../outside", "tree/inner/folder-link");
    create_symlink("../outside/canary", "tree/file-link");
    create_symlink("missing", "tree/broken-link");
    create_symlink("outside", "link");
    ::mkfifo("tree/pipe", 0600);
}

void expectCanaryUntouched()
{
    EXPECT_EQ(readFile("outside/canary"), "content");
    EXPECT_EQ(modeOf("outside/canary"), 0400U);
    EXPECT_EQ(modeOf("outside"), 0750U);
}

TEST_F(LinuxFiles, AListingTellsLinksAndWhatTheyLeadTo)
{
    plantLinks();

    // The last field tells whether the entry is a link, the middle one the kind of its target. A
    // link to nothing is therefore `other`, like the pipe.
    EXPECT_THAT(listFolder("tree").value(), ElementsAre(FieldsAre("broken-link", EntryKind::other, true),
                                                        FieldsAre("file-link", EntryKind::file, true),
                                                        FieldsAre("inner", EntryKind::folder, false),
                                                        FieldsAre("pipe", EntryKind::other, false)));
    EXPECT_THAT(listFolder("tree/inner").value().back(), FieldsAre("folder-link", EntryKind::folder, true));
}

TEST_F(LinuxFiles, ReadingNeitherBlocksNorTrustsTheStatedSize)
{
    ::mkfifo("pipe", 0600);

    // Opening a pipe for reading normally waits for a writer. None ever comes here, so a plain
    // blocking open would hang the test.
    EXPECT_FALSE(readFile("pipe"));
    EXPECT_FALSE(listFolder("pipe"));
    // `/dev/zero` has no end, while `/proc/meminfo` states a size of 0 and yet has content. With a
    // limit of 10 bytes the read fails instead of giving a shortened text.
    EXPECT_FALSE(readFile("/dev/zero"));
    EXPECT_THAT(readFile("/proc/meminfo").value(), testing::HasSubstr("SwapFree"));
    EXPECT_FALSE(readFile("/proc/meminfo", 10));
}

TEST_F(LinuxFiles, NothingReachesThroughALink)
{
    plantLinks();

    EXPECT_TRUE(replaceFile("tree/file-link", "new"));
    EXPECT_FALSE(is_symlink(Path("tree/file-link")));
    // The target name is taken by a link to nothing. A check that followed the link would find the
    // name free and overwrite it.
    EXPECT_FALSE(platform::rename("tree/file-link", "tree/broken-link"));
    // With a slash at its end, a path to a link normally resolves to the folder behind it.
    // Sanitising must refuse that, while renaming and removing must act on the link itself.
    EXPECT_FALSE(sanitiseTree("link/"));
    EXPECT_TRUE(platform::rename("link/", "renamed/"));
    EXPECT_TRUE(removeTree("renamed//"));
    EXPECT_TRUE(removeTree("tree"));

    EXPECT_THAT(namesIn("."), ElementsAre("outside"));
    expectCanaryUntouched();
}

TEST_F(LinuxFiles, SanitisingLeavesOnlyPlainFilesAndFolders)
{
    unprivileged([] {
        plantLinks();
        ::chmod("tree/inner/file", 06055);
        ::chmod("tree/inner", 0);

        // `tree/inner` has mode 0 by now, so its owner has to regain access before anything in it
        // can be inspected.
        EXPECT_TRUE(sanitiseTree("tree"));
        EXPECT_THAT(namesIn("tree"), ElementsAre("inner"));
        EXPECT_THAT(namesIn("tree/inner"), ElementsAre("file"));
        // From 06055 the special bits 06000 go, the owner gains 0600, and 055 for group and others
        // stays: 0655.
        EXPECT_EQ(modeOf("tree/inner/file"), 0655U);
        expectCanaryUntouched();
    });
}

TEST_F(LinuxFiles, AReplacementKeepsThePermissionsUnlessTheFileIsPrivate)
{
    put("file");
    ::chmod("file", 0666);

    // Under a common umask such as 022 a newly created file would get 0644, so 0666 has to be
    // carried over from the old file.
    EXPECT_TRUE(replaceFile("file", "usual"));
    EXPECT_EQ(modeOf("file"), 0666U);
    EXPECT_TRUE(replaceFile("file", "password", FileMode::ownerOnly));
    EXPECT_EQ(modeOf("file"), 0600U);
    // 255 bytes is the usual limit for a name on Linux, so a temporary name made by lengthening
    // this one could not be created.
    EXPECT_TRUE(replaceFile(std::string(255, 'n'), "the longest name"));
}

TEST_F(LinuxFiles, AWriteThatIsCutOffKeepsTheOldContent)
{
    unprivileged([] {
        put("file", "old");
        const rlimit smallFiles{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &smallFiles);
        // By default this signal would kill the process at the limit. Ignored, it lets the write
        // fail with an error: of the 5000 bytes, 4096 fit.
        std::signal(SIGXFSZ, SIG_IGN);

        EXPECT_FALSE(replaceFile("file", std::string(5000, 'x')));
        EXPECT_EQ(readFile("file"), "old");
        EXPECT_THAT(namesIn("."), ElementsAre("file"));
    });
}

TEST_F(LinuxFiles, ALockedTreeDeeperThanAnyPathIsSanitisedAndRemoved)
{
    unprivileged([] {
        // Each round puts the whole tree into a new folder, so no long path is needed to build it.
        const auto deepenAndLock = [] {
            for (int level = 0; level < 1000; ++level) {
                put("new/file");
                // Moving a folder to another parent needs write permission on the folder itself,
                // so it is locked only after the move.
                ASSERT_EQ(::rename("tree", "new/some-folder"), 0);
                host::protect("new/some-folder");
                ASSERT_EQ(::rename("new", "tree"), 0);
            }
        };
        // With 64 descriptors at most, holding one open for each of the 1000 levels would fail.
        const rlimit fewFiles{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &fewFiles);
        put("tree/file");

        deepenAndLock();
        EXPECT_TRUE(sanitiseTree("tree"));
        // The sanitised tree gets another 1000 levels on top, so the removal meets about 2000,
        // half of them locked.
        deepenAndLock();
        EXPECT_TRUE(removeTree("tree"));
        EXPECT_THAT(namesIn("."), testing::IsEmpty());
    });
}

TEST_F(LinuxFiles, WhatCannotLeaveItsFolderStaysWhole)
{
    unprivileged([] {
        put("mods/mod/file");
        ::chmod("mods", 0555);

        // `mods` is read-only, so the entry `mod` cannot be taken out of it. That must show before
        // anything inside `mod` is deleted.
        EXPECT_FALSE(removeTree("mods/mod"));
        EXPECT_EQ(readFile("mods/mod/file"), "content");

        if (host::otherVolume().empty())
            return;
        const ScratchFolder elsewhere(host::otherVolume());
        ::chmod("mods/mod", 0555);
        // Between volumes a move means copying and then deleting the source. The deletion is
        // forbidden here, so the copy must not remain either.
        EXPECT_FALSE(moveFile("mods/mod/file", elsewhere.path() / "file"));
        EXPECT_THAT(namesIn(elsewhere.path()), testing::IsEmpty());
        EXPECT_EQ(readFile("mods/mod/file"), "content");
    });
}

TEST_F(LinuxFiles, AReadOnlyFolderMovesAndStaysReadOnly)
{
    unprivileged([] {
        put("mods/mod/file");
        ::chmod("mods/mod", 0555);

        // The parent changes, which Linux allows only with write permission on the moved folder.
        // The mode therefore has to be opened for the move and restored after it.
        EXPECT_TRUE(platform::rename("mods/mod", "aside"));
        EXPECT_EQ(modeOf("aside"), 0555U);
    });
}

} // namespace
} // namespace qorda::platform
