/*
 * Covers the life of a mod pack: made or opened, filled, saved as JSON and freed by its handle.
 * addItem() keeps ids unique, while opening a file takes its items as they stand. Failures come
 * back as an empty handle or false, with a line in the log.
 */
#include "repository/module_pack.h"
#include "support/permissions.h"
#include "support/sandbox.h"

namespace qorda::test {
namespace {

using Pack = Sandbox;
using Items = QList<pack::packItem>;

TEST_F(Pack, HoldsEachIdOnceAndComesBackFromItsFile)
{
    const pack::Handle made = pack::create("Züge", "Ann");
    EXPECT_TRUE(pack::addItem(*made, {"mymod_1", "Old", ""}));
    EXPECT_TRUE(pack::addItem(*made, {"other_1", "Other", ""}));
    EXPECT_TRUE(pack::addItem(*made, {"third_1", "Third", ""}));
    // False means that the id was there already, apart from case. The new item still replaces the
    // old one in its place, as the reopened file shows.
    EXPECT_FALSE(pack::addItem(*made, {"MyMod_1", "New", "doduze/1/2"}));
    pack::removeItem(*made, "OTHER_1");
    pack::removeItem(*made, "unknown_1");
    ASSERT_TRUE(pack::save(*made, "trains.vlmmp"));

    const pack::Handle opened = pack::open("trains.vlmmp");
    ASSERT_TRUE(pack::isPack(opened));
    EXPECT_EQ(pack::getName(*opened) + '/' + pack::getAuthor(*opened), "Züge/Ann");
    EXPECT_EQ(pack::getItems(*opened), (Items{{"MyMod_1", "New", "doduze/1/2"}, {"third_1", "Third", ""}}));
    EXPECT_TRUE(readFile("trains.vlmmp").contains("\"mutex\": 0"));

    pack::free(opened);
    EXPECT_FALSE(pack::isPack(opened));
    // Freeing a second time just logs a warning, as the handle no longer stands for a pack.
    pack::free(opened);
    EXPECT_EQ(timesLogged("pack::free() - WARNING: try to free invalid pack"), 1);
}

TEST_F(Pack, IsTakenFromAFileAsItStands)
{
    writeTree(
        ".", {{"twice", R"({"items": [{"id": "a_1"}, {"id": "a_1"}]})"}, {"array", "[1]"}, {"text", "mods"}});
    EXPECT_EQ(pack::getItems(*pack::open("twice")), (Items{{"a_1"}, {"a_1"}}));
    // Valid JSON without items gives an empty pack, while text that is no JSON gives no pack.
    EXPECT_EQ(pack::getItems(*pack::open("array")), Items());
    EXPECT_FALSE(pack::open("text"));
    EXPECT_FALSE(pack::open("missing"));
    writeFile("endless", R"({"items": [)" + QByteArray("0,").repeated(100'000) + "0]}");
    EXPECT_FALSE(pack::open("endless"));
    EXPECT_EQ(timesLogged("pack::open() - could not open json file"), 2);
}

TEST_F(Pack, ThatCannotBeSavedSaysSoAndLeavesTheOldFile)
{
    writeFile("locked/old.vlmmp", "{}");
    // A privileged user could write into the locked folder regardless, and save() would not fail.
    dropPrivileges();
    {
        const Unwritable locked("locked", "old.vlmmp");
        EXPECT_FALSE(pack::save(*pack::create("new", ""), "locked/old.vlmmp"));
    }
    EXPECT_EQ(readFile("locked/old.vlmmp"), "{}");
    EXPECT_TRUE(logged("pack::save() - error writing json file {locked/old.vlmmp}"));
}

} // namespace
} // namespace qorda::test
