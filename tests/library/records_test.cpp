/*
 * Checks, mostly with tables of cases, how mod ids are judged, turned into folders and used to
 * fill gaps in a record, and how a record is turned into text or into an id.
 */
#include "library/fixture.h"

#include <QDir>

namespace qorda::test {
namespace {

using Records = LibraryTest;

TEST_F(Records, AnIdIsFieldsAndAVersion)
{
    for (const char* id : {"ann_bridge_2", "bridge_2", "some-author_nice_bridge_20", "-x_1", "1_1"})
        EXPECT_TRUE(mods::isValidID(id)) << id;
    for (const char* id :
         {"", "bridge2", "an n_bridge_2", "ann_bridge_", "_bridge_2", "a__2", "a_2\n", "../a_2", "ä_2"})
        EXPECT_FALSE(mods::isValidID(id)) << id;
    // A line break at the end is tested because "$" in a regular expression also matches just
    // before it.
    EXPECT_FALSE(mods::isWorkshopID("12\n"));
    EXPECT_TRUE(mods::isVanillaMod("kolvagames_campaign_usa_mission_07_1"));
    EXPECT_FALSE(mods::isVanillaMod("Kolvagames_no_costs_1"));
}

TEST_F(Records, AKeyNamesItsFolder)
{
    // The type picks the folder only for plain keys. A leading "?" leads to the staging area
    // whatever the type, and a leading "*" to the workshop, where the version is cut off:
    // "*123456_1" gives "123456".
    const std::tuple<QString, QString, QString> cases[] = {
        {"", "mod", "mods/"},
        {"a_1", "dlc", "dlcs/a_1/"},
        {"a_1", "map", "maps/a_1/"},
        {"?a_1", "dlc", "userdata/staging_area/a_1/"},
        {"*123456_1", "mod", "../../workshop/content/0/123456/"},
    };
    for (const auto& [key, type, folder] : cases)
        EXPECT_EQ(mods::getModFolder(key, type), QDir::toNativeSeparators(game + folder));
}

TEST_F(Records, TakeWhatIsMissingFromTheId)
{
    // The major version always comes from the id: "9.7" with an id ending in 2 gives 2.7. The
    // minor one is kept unless `minorVersion` is set, so "2.7" with 3 gives 2.3.
    const std::pair<mods::mod, QString> cases[] = {
        {{.vlm_id = "ann_nice_bridge_2"}, "nice_bridge|2.0|ann|CREATOR"},
        {{.vlm_id = "bridge_2", .version = "9.7"}, "bridge|2.7|unknown|"},
        {{.vlm_id = "*123456_1"}, "*123456|1.0|unknown|"},
        {{.vlm_id = "a_b_2", .name = "Own", .minorVersion = 3, .version = "2.7", .authors = {{"Bob"}}},
         "Own|2.3|Bob|"},
    };
    for (auto [record, expected] : cases) {
        mods::fillInfoFromID(record);
        EXPECT_EQ((QStringList{record.name, record.version, mods::getAuthorsString(record),
                               record.authors.at(0).role}
                       .join('|')),
                  expected);
    }
}

TEST_F(Records, ReadAsTexts)
{
    const mods::mod record{.name = "Nice Bridge 2!",
                           .version = "3.1",
                           .authors = {{"Ann B."}, {}, {"Bob"}},
                           .tags = {"road", "", "bridge"}};
    // An author without a name keeps his place between the commas, while an empty tag is left out.
    EXPECT_EQ(mods::getAuthorsString(record), "Ann B., , Bob");
    EXPECT_EQ(mods::getTagsString(record), "road, bridge");
    EXPECT_FALSE(mods::getAuthor(record, 3));
    EXPECT_EQ(mods::generateID(record), "annb_nicebridge2_3");
    EXPECT_EQ(mods::generateID({}), "unknownauthor_unknown_0");
}

} // namespace
} // namespace qorda::test
