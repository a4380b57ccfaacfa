/*
 * Exercises the file functions where Windows has rules of its own: extended paths, attributes,
 * sharing of open files and junctions. Relative names such as tree or mod lie in the sandbox. The
 * tests check both the result of a call and what it leaves on the disk.
 */
#include "platform/windows/win32.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

using testing::ElementsAre;

using WindowsFiles = Sandbox;

TEST_F(WindowsFiles, PathsAreExtendedForDrivesAndShares)
{
    // Windows passes a path with this prefix on as it stands, so slashes, doubled separators and
    // .. must be resolved beforehand.
    EXPECT_EQ(extendedPath("C:/Games//old/../Velmora/"), LR"(\\?\C:\Games\Velmora)");
    EXPECT_EQ(extendedPath(R"(\\server\share\mods\name.\)"), LR"(\\?\UNC\server\share\mods\name.)");
    EXPECT_EQ(extendedPath(R"(\\?\C:\mods)"), LR"(\\?\C:\mods)");
    // The root keeps its last backslash, as \\?\C: alone would name the volume and not its root
    // folder.
    EXPECT_EQ(extendedPath("C:/"), LR"(\\?\C:\)");
    EXPECT_EQ(extendedPath(R"(\\.\pipe\name)"), L"");
}

TEST_F(WindowsFiles, PathsMayBeLongerThanTheOldLimit)
{
    Path folder = "tree";
    // Ends at 4 + 8 * 101 = 812 characters, past 3 * 260 = 780. A folder is made before the path
    // grows, so the last path is still free for the file.
    while (folder.native().size() < 3 * MAX_PATH) {
        ASSERT_TRUE(::CreateDirectoryW(extendedPath(folder).c_str(), nullptr));
        folder /= std::string(100, 'n');
    }
    const Path file = folder;

    EXPECT_TRUE(replaceFile(file, "deep"));
    EXPECT_TRUE(platform::rename(file, file.parent_path() / "renamed"));
    EXPECT_THAT(namesIn(file.parent_path()), ElementsAre("renamed"));
    EXPECT_EQ(readFile(file.parent_path() / "renamed"), "deep");
    EXPECT_TRUE(sanitiseTree("tree"));
    EXPECT_TRUE(removeTree("tree"));
    EXPECT_THAT(namesIn("."), testing::IsEmpty());
}

TEST_F(WindowsFiles, AHiddenFileHasTheAttribute)
{
    ASSERT_TRUE(replaceFile("description", "text", FileMode::hidden));
    ASSERT_TRUE(replaceFile("plain", "text"));

    EXPECT_TRUE(attributesOf(L"description").value() & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(attributesOf(L"plain").value() & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(WindowsFiles, AnOpenRawFileKeepsEverybodyElseOut)
{
    {
        // The block closes the log before it is read below; while it is open, reading, replacing
        // and removing must fail.
        RawFile log;
        ASSERT_TRUE(log.open("log", RawFile::Opening::append) && log.write("line"));

        EXPECT_FALSE(readFile("log"));
        EXPECT_FALSE(replaceFile("log", "new"));
        EXPECT_FALSE(removeTree("log"));
    }
    EXPECT_EQ(readFile("log"), "line");
    EXPECT_THAT(namesIn("."), ElementsAre("log"));
}

TEST_F(WindowsFiles, AFolderThatIsInUseStaysWhole)
{
    put("mod/file");
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS. The handle does not share deletion, so
    // the removal must fail, and before it has touched the file inside.
    const Handle user(::CreateFileW(L"mod", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));

    EXPECT_FALSE(removeTree("mod"));
    EXPECT_EQ(readFile("mod/file"), "content");
}

TEST_F(WindowsFiles, NothingReachesThroughAJunction)
{
    put("outside/canary");
    put("tree/file");
    const auto makeJunction = [] {
        // Reading the canary through the junction proves that it really leads outside.
        return std::system(R"(mklink /J tree\junction outside >NUL 2>&1)") == 0 &&
               readFile("tree/junction/canary");
    };
    if (!makeJunction())
        GTEST_SKIP() << "This system cannot make junctions";

    EXPECT_THAT(listFolder("tree").value().back(), testing::FieldsAre("junction", EntryKind::folder, true));
    EXPECT_TRUE(sanitiseTree("tree"));
    EXPECT_THAT(namesIn("tree"), ElementsAre("file"));
    // sanitiseTree() took the first junction away, so removeTree() needs a new one to meet.
    ASSERT_TRUE(makeJunction());
    EXPECT_TRUE(removeTree("tree"));
    EXPECT_EQ(readFile("outside/canary"), "content");
}

} // namespace
} // namespace qorda::platform
