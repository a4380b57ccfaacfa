/*
 * Tries the file functions on real files in a sandbox folder, with relative paths that lead into
 * it. The tests build a small tree, often protect parts of it, call one function and then compare
 * names and contents with what should be left. Failures count as much as successes: a refused call
 * must leave the existing files as they were. Entries made without a text hold the word "content",
 * which later checks rely on.
 */
#include "host.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

using Files = Sandbox;

void makeReadOnly(const Path& path)
{
    using std::filesystem::perms;
    permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                std::filesystem::perm_options::remove);
}

// Looks at the owner's bit alone, which is enough after makeReadOnly() has removed all three.
bool isReadOnly(const Path& path)
{
    using std::filesystem::perms;
    return (std::filesystem::status(path).permissions() & perms::owner_write) == perms::none;
}

TEST_F(Files, StatusTellsKindSizeAndTimes)
{
    put("folder/file", "12345");
    const std::int64_t now = std::time(nullptr);

    const auto file = platform::status("folder/file").value();
    EXPECT_EQ(file.kind, EntryKind::file);
    EXPECT_EQ(file.size, 5);
    // Ten minutes of tolerance, as the clock of a file system need not agree with that of the
    // process.
    EXPECT_NEAR(file.modified, now, 600);
    EXPECT_NEAR(creationTime("folder/file"), now, 600);
    for (const Path& folder : {Path("folder/"), Path("folder/.."), root().root_path()})
        EXPECT_EQ(platform::status(folder).value().kind, EntryKind::folder) << folder;
    // Windows drops a dot at the end of a name, so "folder/file." could pass for the existing file
    // there.
    for (const char* missing : {"", "missing", "folder/file/below", "folder/file."}) {
        EXPECT_FALSE(platform::status(missing)) << missing;
        EXPECT_EQ(creationTime(missing), 0);
    }
}

TEST_F(Files, AreListedInNameOrderIgnoringCase)
{
    for (const char8_t* name : {u8"b", u8"_c", u8"Äz", u8"a_1", u8"C/inner", u8".hidden", u8"äa", u8"AB"})
        put(name);

    // Names compare as if in upper case: B comes before the underscore, which puts AB ahead of a_1
    // and C ahead of _c. In lower case both would be the other way round. Äz and äa differ only at
    // their second letter.
    EXPECT_THAT(namesIn("."), ElementsAre(".hidden", "AB", "a_1", "b", "C", "_c", "äa", "Äz"));
    const auto entries = listFolder(root() / "").value();
    for (const FolderEntry& entry : entries) {
        EXPECT_EQ(entry.kind, entry.name == "C" ? EntryKind::folder : EntryKind::file);
        EXPECT_FALSE(entry.isLink);
    }
    for (const char* notAFolder : {"", "b", "missing"})
        EXPECT_FALSE(listFolder(notAFolder)) << notAFolder;
}

TEST_F(Files, AreReadWholeUpToTheLimit)
{
    // Line ends, a null and the byte 0x1a are what reading in text mode would change or stop at.
    // The s suffix keeps the bytes after the null.
    const std::string bytes = "\r\n\0\x1a"s + std::string(200'000, 'x');
    put("large", bytes);
    put("empty", "");

    EXPECT_EQ(readFile("large", std::ssize(bytes)), bytes);
    EXPECT_EQ(readFile("empty"), "");
    // A file one byte over the limit is refused, not cut off.
    EXPECT_FALSE(readFile("large", std::ssize(bytes) - 1));
    EXPECT_FALSE(readFile("missing"));
    EXPECT_FALSE(readFile("."));
}

TEST_F(Files, AreReplacedHoweverTheyAreProtected)
{
    for (const auto mode : {FileMode::usual, FileMode::hidden, FileMode::ownerOnly}) {
        ASSERT_TRUE(replaceFile("file", "old and longer", mode));
        // The second replacement meets a protected file, and its text is shorter, so bytes left
        // over from the first would show.
        host::protect("file");

        EXPECT_TRUE(replaceFile("file", "new", mode));
        // The new file may carry on the permissions of the old one, and with mode 000 it could not
        // be read back.
        permissions("file", std::filesystem::perms::owner_read, std::filesystem::perm_options::add);
        EXPECT_EQ(readFile("file"), "new");
        EXPECT_THAT(namesIn("."), ElementsAre("file"));
        EXPECT_TRUE(removeTree("file"));
    }
}

TEST_F(Files, AFailedReplacementLeavesNoTrace)
{
    put("folder/precious");

    // The target is a folder, then the target's folder is missing, then the finished file is. The
    // listing shows that no temporary file stays behind.
    EXPECT_FALSE(replaceFile("folder", "new"));
    EXPECT_FALSE(replaceFile("missing/file", "new"));
    EXPECT_FALSE(replaceFileWith("folder/precious", "missing"));
    EXPECT_THAT(namesIn("."), ElementsAre("folder"));
    EXPECT_EQ(readFile("folder/precious"), "content");
}

TEST_F(Files, AFinishedFileTakesThePlaceOfAReadOnlyOne)
{
    put("file", "old");
    makeReadOnly("file");
    put("work/finished", "new");

    EXPECT_TRUE(replaceFileWith("file", "work/finished"));
    EXPECT_EQ(readFile("file"), "new");
    // The finished file is moved, not copied, so nothing is left in its old place.
    EXPECT_THAT(namesIn("work"), IsEmpty());
}

TEST_F(Files, RenamingAndMovingNeverOverwrite)
{
    put("a", "first");
    put("b", "second");
    put("full/inner");
    std::filesystem::create_directory("empty");

    // The plain POSIX rename would replace the file b, and also the folder "empty" because it has
    // no entries, so the refusal has to be made on purpose.
    EXPECT_FALSE(platform::rename("a", "b"));
    EXPECT_FALSE(moveFile("a", "b"));
    EXPECT_FALSE(platform::rename("full", "empty"));
    EXPECT_EQ(readFile("b"), "second");

    EXPECT_TRUE(platform::rename("full/", "empty/moved/"));
    EXPECT_TRUE(moveFile("a", "empty/moved/a"));
    EXPECT_THAT(namesIn("empty/moved"), ElementsAre("a", "inner"));
    EXPECT_THAT(namesIn("."), ElementsAre("b", "empty"));
}

TEST_F(Files, MoveToAnotherVolumeWithTheirTimeAndAttributes)
{
    if (host::otherVolume().empty())
        GTEST_SKIP() << "There is only one volume";
    const ScratchFolder elsewhere(host::otherVolume());
    const std::string bytes(300'000, 'x');
    put("backup", bytes);
    // An old time, so that a copy which merely got the current time would be noticed.
    last_write_time(Path("backup"), last_write_time(Path("backup")) - 1000h);
    makeReadOnly("backup");
    const auto modified = platform::status("backup").value().modified;
    put(elsewhere.path() / "taken");

    // That a rename fails proves the folder is on another volume; moveFile() then has to copy the
    // bytes and delete the source, even though that is read-only.
    ASSERT_FALSE(platform::rename("backup", elsewhere.path() / "backup"));
    EXPECT_FALSE(moveFile("backup", elsewhere.path() / "taken"));
    EXPECT_TRUE(moveFile("backup", elsewhere.path() / "backup"));

    EXPECT_THAT(namesIn("."), IsEmpty());
    EXPECT_THAT(namesIn(elsewhere.path()), ElementsAre("backup", "taken"));
    EXPECT_EQ(readFile(elsewhere.path() / "taken"), "content");
    EXPECT_EQ(readFile(elsewhere.path() / "backup"), bytes);
    EXPECT_EQ(platform::status(elsewhere.path() / "backup").value().modified, modified);
    EXPECT_TRUE(isReadOnly(elsewhere.path() / "backup"));
}

TEST_F(Files, ATreeGoesWithItsProtectedEntries)
{
    put("tree/a/b/file");
    put("tree/other");
    put("neighbour");
    // From the inside out, since a folder that is already protected may deny access to the entries
    // below it.
    for (const char* entry : {"tree/a/b/file", "tree/a/b", "tree/other", "tree"})
        host::protect(entry);

    EXPECT_TRUE(removeTree("tree/"));
    EXPECT_THAT(namesIn("."), ElementsAre("neighbour"));
    // What is already gone counts as removed, even where its parent folder never existed.
    EXPECT_TRUE(removeTree("tree"));
    EXPECT_TRUE(removeTree("tree/missing/too"));
}

TEST_F(Files, APathThatNamesNoEntryDeletesNothing)
{
    put("a/b/file");

    // Each of these ends in a dot component and so names a folder only indirectly; "a/b/.." would
    // otherwise delete all of a.
    for (const char* path : {".", "a/.", "a/b/..", "a/b/../"})
        EXPECT_FALSE(removeTree(path)) << path;
    // The results are left open here and only the surviving file counts. Windows could take "a."
    // for "a".
    removeTree("");
    removeTree("a.");
    EXPECT_EQ(readFile("a/b/file"), "content");
}

TEST_F(Files, ASanitisedTreeIsWritable)
{
    put("tree/folder/file");
    host::protect("tree/folder/file");
    host::protect("tree/folder");

    EXPECT_TRUE(sanitiseTree("tree/"));
    EXPECT_FALSE(isReadOnly("tree/folder"));
    EXPECT_FALSE(isReadOnly("tree/folder/file"));
    EXPECT_EQ(readFile("tree/folder/file"), "content");
    // Only an existing folder is accepted; a single file is refused even though it is there.
    EXPECT_FALSE(sanitiseTree("tree/folder/file"));
    EXPECT_FALSE(sanitiseTree("missing"));
}

TEST_F(Files, ARawFileAppendsOrStartsAfresh)
{
    // Each call opens the file anew, so appending has to find the end of what an earlier call
    // wrote.
    const auto write = [](RawFile::Opening opening, std::string_view bytes) {
        RawFile file;
        return file.open("größe/log", opening) && file.write(bytes);
    };
    // Opening creates a missing file but not a missing folder.
    EXPECT_FALSE(write(RawFile::Opening::append, "no folder"));
    EXPECT_FALSE(RawFile().write("not open"));
    createFolder("größe");

    EXPECT_TRUE(write(RawFile::Opening::append, "one\n"));
    EXPECT_TRUE(write(RawFile::Opening::append, "two\n"));
    EXPECT_EQ(readFile(u8"größe/log"), "one\ntwo\n");
    EXPECT_TRUE(write(RawFile::Opening::replace, "3"));
    EXPECT_EQ(readFile(u8"größe/log"), "3");
}

} // namespace
} // namespace qorda::platform
