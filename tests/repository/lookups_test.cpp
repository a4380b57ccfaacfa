/*
 * Publishes small indexes and checks what the repository makes of them: addresses completed from
 * bases and ids, translated tags, order by time, and lookups by source, id, link and folder name.
 * Loading sorts the records of an index newest first, and the lookups follow the order in which
 * the indexes were loaded, so the position of a record decides which match wins. Addresses and the
 * reading of a large index in parts are tested by themselves.
 */
#include "repository/module_repository_lookups.h"
#include "support/indexes.h"
#include "support/sandbox.h"

namespace qorda::test {
namespace {

using testing::ElementsAre;

class Repository : public Sandbox {
protected:
    // An empty reference becomes "none", so a failed lookup compares like a name.
    static QString nameOf(const repository::ModRef& record) { return record ? record->name : "none"; }
};

TEST_F(Repository, CompletesTheAddressesAndTagsOfAnIndex)
{
    publishIndex("index",
                 R"({"mod_base_url": "m/", "file_base_url": "f/", "thumbnail_base_url": "t/", "mods": [
        {"timechanged": 1, "source": "other"},
        {"timechanged": 4, "source": "doduze", "id": 1, "url": "page", "thumbnail": "a.png",
         "files": [{"url": "a.zip"}, {}], "tags": ["steam", "Monorail"], "tagsLocalized": ["forged"]},
        {"timechanged": 2, "source": "workshop", "id": 3},
        {"timechanged": 3, "source": "doduze", "id": 2}]})");

    const QList<repository::mod> mods = repository::loadedIndexes().at(0)->mods();
    QStringList pages;
    for (const repository::mod& record : mods)
        pages.append(record.url.toString());
    // Newest first, the times are 4, 3, 2 and 1. The record with a url gets the base in front; the
    // next two have none, so source and id make the address; the source other gives nothing.
    EXPECT_THAT(pages, ElementsAre("m/page", "https://community.velmora.example/filebase/index.php/Entry/2",
                                   "http://steamcommunity.com/sharedfiles/filedetails/?id=3", ""));
    // Nothing follows the bar: a missing thumbnail gets no base.
    EXPECT_EQ(mods[0].thumbnail.toString() + '|' + mods[1].thumbnail.toString(), "t/a.png|");
    EXPECT_EQ(mods[0].files[0].url.toString() + '|' + mods[0].files[1].url.toString(), "f/a.zip|");
    // The tagsLocalized of the index is dropped and made anew from the tags; a tag without a
    // translation, such as Monorail, stays as it is.
    EXPECT_THAT(mods[0].tagsLocalized, ElementsAre("Steamer", "Monorail"));
}

TEST_F(Repository, OrdersAnIndexNewestFirstAndTranslatesEachListOfTags)
{
    publishIndex("index", R"({"mods": [
        {"name": "a", "timechanged": 2, "tags": ["steam"]}, {"name": "b", "timechanged": 5},
        {"name": "c", "timechanged": 2, "tags": ["steam", "Monorail"]}, {"name": "d", "timechanged": 9},
        {"name": "e", "timechanged": 5, "tags": ["steam"]}, {"name": "f", "timechanged": 1},
        {"name": "g", "timechanged": 9, "tags": ["steam", "Monorail"]}, {"name": "h", "timechanged": 2}]})");

    QStringList order;
    QStringList translations;
    for (const repository::mod& record : repository::loadedIndexes().at(0)->mods()) {
        order.append(record.name);
        translations.append(record.tagsLocalized.join(u'+'));
    }
    // Equal times keep the order of the file: d before g at 9, b before e at 5, and a, c, h at 2.
    EXPECT_THAT(order, ElementsAre("d", "g", "b", "e", "a", "c", "h", "f"));
    // Records a and c start with the same tag but have different lists, so a translation must
    // belong to the whole list.
    EXPECT_THAT(translations,
                ElementsAre("", "Steamer+Monorail", "", "Steamer", "Steamer", "Steamer+Monorail", "", ""));
}

TEST(Address, GivesBackWhatItWasMadeOfWithItsBaseInFront)
{
    using repository::Address;
    using repository::AddressBase;
    // Half of a surrogate pair has no UTF-8 form, so a plain conversion to UTF-8 and back would
    // lose it.
    const QString loneHalf = QString("x") + QChar(0xD800);
    const AddressBase base("https://b.example/ä/");
    const AddressBase none;
    // A base in front of an empty text gives an empty address. withBase() puts its base before the
    // whole address, even if that has one already, hence the doubled base in the last case.
    const struct {
        Address address;
        QString whole;
    } cases[] = {
        {{}, ""},
        {QString(), ""},
        {QString("https://a.example/x y.zip"), "https://a.example/x y.zip"},
        {QString("Lok_ö€😀.zip"), "Lok_ö€😀.zip"},
        {loneHalf, loneHalf},
        {{base, "1/ü.png"}, "https://b.example/ä/1/ü.png"},
        {{base, ""}, ""},
        {{none, "1.png"}, "1.png"},
        {Address(QString("1.png")).withBase(base), "https://b.example/ä/1.png"},
        {Address().withBase(base), ""},
        {Address(QString("1.png")).withBase(none), "1.png"},
        {Address(loneHalf).withBase(base), "https://b.example/ä/" + loneHalf},
        {Address(base, "1.png").withBase(base), "https://b.example/ä/https://b.example/ä/1.png"},
    };
    for (const auto& [address, whole] : cases) {
        EXPECT_EQ(address.toString(), whole);
        EXPECT_EQ(address.isEmpty(), whole.isEmpty()) << whole.toStdString();
        // Equality goes by the whole text and not by the split: base plus 1/ü.png equals the same
        // address made from one string.
        EXPECT_EQ(address, Address(whole)) << whole.toStdString();
    }

    // Far more bases than are kept, each still in front of its own addresses.
    std::vector<AddressBase> bases;
    for (int number = 0; number < 600; ++number)
        bases.emplace_back(QString("https://host%1.example/").arg(number));
    // A second loop, so that the 600 bases exist before the first is used.
    for (int number = 0; number < 600; ++number) {
        EXPECT_EQ(Address(bases[number], "a.zip").toString(),
                  QString("https://host%1.example/a.zip").arg(number));
    }
}

TEST_F(Repository, LoadsAnIndexWithNumbersBeyondADoublesRangeAsTheNearestThatItsFieldsHold)
{
    // A double ends near 1.8e308 and its smallest step is near 4.9e-324, so 1e400 and 1e-400 lie
    // outside on either side.
    publishIndex("index", R"({"repo_info": {"source": "doduze"}, "mods": [
        {"name": "far", "source": "doduze", "id": 2, "timechanged": 1e400, "files": [{"fileid": -1e400}]},
        {"name": "near", "source": "doduze", "id": 1e-400, "timechanged": 5, "authorid": 12e99999}]})");

    const QList<repository::mod> mods = repository::loadedIndexes().at(0)->mods();
    ASSERT_EQ(mods.size(), 2);
    EXPECT_EQ(mods[0].name + '|' + mods[1].name, "near|far");
    EXPECT_EQ(mods[0].id + mods[0].authorid + mods[1].timechanged + mods[1].files.at(0).fileid, 0);
    EXPECT_EQ(nameOf(repository::getMod("doduze", 2)), "far");
}

/// All that a record of an index holds, as one text.
QString described(const repository::mod& record)
{
    QStringList fields{record.source,
                       QString::number(record.id),
                       record.name,
                       record.author,
                       record.version,
                       record.type,
                       record.url.toString(),
                       record.thumbnail.toString(),
                       QString::number(record.timechanged),
                       record.tags.join(u','),
                       record.tagsLocalized.join(u',')};
    for (const repository::file& archive : record.files)
        fields << QString::number(archive.fileid) << archive.url.toString() << archive.foldername;
    return fields.join(u'|');
}

TEST_F(Repository, ReadsTheModsOfALargeIndexInPartsAsInOnePiece)
{
    constexpr int count = 5'000;
    QStringList entries;
    for (int id = 0; id < count; ++id) {
        // Each arg() fills the lowest number left, so the calls must keep the order %1 to %5.
        // Every third mod comes from workshop, and odd ids get an empty url.
        entries.append(
            QString(R"({"source": "%1", "id": %2, "name": "Mod %2", "author": "Ada %3", "version":)"
                    R"( "1.%4", "type": "mod", "url": "%5", "thumbnail": "t\u00e4/%2.png",)"
                    R"( "tags": ["steam", "tag%3"], "timechanged": %4,)"
                    R"( "files": [{"fileid": 1, "url": "ä/%2.zip", "foldername": "f_%2"}, {"url": "b"}]})")
                .arg(id % 3 == 0 ? "workshop" : "doduze")
                .arg(id)
                .arg(id % 7)
                .arg(id % 13)
                .arg(id % 2 == 0 ? QString("page/%1").arg(id) : QString()));
    }
    const QString bases = R"("mod_base_url": "m/", "file_base_url": "f/", "thumbnail_base_url": "t/")";
    const QString list = R"("mods": [)" + entries.join(u',') + ']';
    // Named before the list, as indexes do, and after it.
    for (const QString& index : {'{' + bases + ", " + list + '}', '{' + list + ", " + bases + '}'}) {
        json::Document inParts = json::parse(index.toUtf8()).root.value();
        // Without a list to split, both reads would go the same way and the comparison would prove
        // nothing.
        ASSERT_TRUE(inParts.longestList);
        json::Document inOnePiece = json::parse(index.toUtf8()).root.value();
        inOnePiece.longestList.reset();

        qint64 memory = INT64_MAX;
        const auto read = repository::readModIndex(inParts, memory);
        // The first read may have used up some of the budget, so the second gets it anew.
        memory = INT64_MAX;
        const auto expected = repository::readModIndex(inOnePiece, memory);
        ASSERT_TRUE(read && expected);
        ASSERT_EQ(read->mods.size(), count);
        for (qsizetype position = 0; position < count; ++position)
            ASSERT_EQ(described(read->mods[position]), described(expected->mods[position])) << position;

        const auto second = std::ranges::find(read->mods, 2, &repository::mod::id);
        ASSERT_NE(second, read->mods.end());
        // Compares with fixed text, since both reads could be wrong in the same way. For id 2 the
        // remainders by 7 and 13 are 2, hence Ada 2 and 1.2; the second file has no fileid and
        // shows 0.
        EXPECT_EQ(described(*second), "doduze|2|Mod 2|Ada 2|1.2|mod|m/page/2|t/tä/2.png|2|steam,tag2|"
                                      "Steamer,tag2|1|f/ä/2.zip|f_2|0|f/b|");
    }
}

TEST_F(Repository, FindsTheFirstMatchInTheOrderOfLoading)
{
    publishIndex("z", R"({"repo_info": {"source": "doduze"}, "mods": [
        {"name": "own", "source": "doduze", "id": 1, "timechanged": 1, "files": [{"fileid": 4, "foldername": "a_b_1"}]},
        {"name": "foreign", "source": "workshop", "id": 1, "timechanged": 2,
         "files": [{"fileid": 5}, {"fileid": 6, "foldername": "A_B_1"}]}]})");
    // Loaded after z, so its record later stands behind those of z, although its time 9 is the
    // newest.
    publishIndex("a", R"({"repo_info": {"source": "doduze"}, "mods": [
        {"name": "later", "source": "doduze", "id": 1, "timechanged": 9, "files": [{"foldername": "a_b_1"}]},
        {"name": "second index", "source": "doduze", "id": 2}]})");
    // Its record has neither source nor id, and the empty link below must not match it.
    publishIndex("nameless", R"({"mods": [{"name": "without source and id"}]})");

    // getMod() goes by the source of the index and not of the record: foreign lies in a doduze
    // index and, with time 2, comes before own with 1.
    EXPECT_EQ(nameOf(repository::getMod("doduze", 1)), "foreign");
    EXPECT_EQ(nameOf(repository::getMod("doduze", 2)), "second index");
    EXPECT_EQ(nameOf(repository::getMod("Doduze", 1)), "none");
    // The lookup by link passes over foreign, whose record names workshop inside a doduze index.
    // File number 77, which own lacks, makes no difference.
    EXPECT_EQ(nameOf(repository::findModByID("doduze/1/77")), "own");
    EXPECT_EQ(nameOf(repository::findModByID("workshop/1")), "none");
    EXPECT_EQ(nameOf(repository::findModByID("")), "none");
    // Case does not count in folder names. The match in foreign comes first, and the link is made
    // from its record's source, id and file 6.
    EXPECT_EQ(repository::getLinkByFoldername("a_B_1"), "workshop/1/6");
    // File 5 of foreign has no folder name, and the empty text must not match it.
    EXPECT_EQ(repository::getLinkByFoldername(""), "");

    // Keeps its record alive through the replacement of z and clearIndexes().
    const repository::ModRef held = repository::getModByFoldername("a_b_1");
    publishIndex("z", "{}");
    EXPECT_EQ(nameOf(repository::getMod("doduze", 1)), "later");
    repository::clearIndexes();
    EXPECT_EQ(nameOf(held), "foreign");
}

TEST_F(Repository, CountsOnlyTheFilesOfModsThatHaveAnAddress)
{
    publishIndex("index", R"({"repo_info": {"source": "s"}, "mods": [
        {"id": 1, "type": "mod", "files": [{"fileid": 1}, {"fileid": 2, "url": "u"}, {"fileid": 3, "url": "u"}]},
        {"id": 2, "type": "map", "files": [{"fileid": 1, "url": "u"}]}]})");

    // Mod 1 has three files, two with a url. File number 0 or none means the whole mod, and a
    // further part of the link is ignored. Mod 2 has a url and still counts 0, as its type is map.
    const std::pair<QString, int> cases[] = {{"s/1", 2},   {"s/1/0/9", 2}, {"s/1/2", 1}, {"s/1/1", 0},
                                             {"s/1/9", 0}, {"s/2", 0},     {"s/2/1", 0}, {"s/abc", 0}};
    for (const auto& [link, expected] : cases) {
        const auto [source, id, fileId] = repository::downloadRequest::fromLink(link);
        EXPECT_EQ(repository::canDownloadModByID(source, id, fileId), expected) << link.toStdString();
    }
    // Comes from the link s/abc: abc is no number and becomes id 0.
    EXPECT_TRUE(logged("repository::canDownloadModByID() - Could not find mod s-0"));
    // Number 0 finds the file of mod 2, which has one, and nothing among the three of mod 1.
    EXPECT_FALSE(repository::getFileByID(repository::getMod("s", 1), 0));
    EXPECT_TRUE(repository::getFileByID(repository::getMod("s", 2), 0));
}

} // namespace
} // namespace qorda::test
