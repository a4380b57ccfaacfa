/*
 * Invents the mods, the mod index and the backups that the benchmarks work on, by drawing from
 * generators with fixed seeds. An Invented fixes its author, name and folder while it is built, so
 * an installed mod and an index entry of the same number agree without sharing any state. The text
 * builders go on drawing from the object they are given, so the order of the calls decides what
 * they yield. writeMods and writeBackups put the results on disk, while largeMod and modIndex
 * return theirs.
 */
#include "data.h"

#include "foundation/text.h"

#include <QRandomGenerator>

#include <span>

namespace qorda::bench {
namespace {

constexpr const char* kinds[] = {"Coastal",    "Alpine",   "Express",      "Heritage", "Modern", "Northern",
                                 "Städtische", "Electric", "Narrow Gauge", "Freight",  "Old",    "Regional"};
constexpr const char* things[] = {"Railcar",  "Station",    "Viaduct", "Tram",     "Ferry",
                                  "Depot",    "Locomotive", "Wagons",  "Airfield", "Signals",
                                  "Güterzug", "Bus",        "Harbour", "Truck"};
constexpr const char* people[] = {"Ferrin", "Marlow",  "Okoro",     "Tessaly",  "Venn",  "Oakhollow",
                                  "Pellam", "Juniper", "Gruenwald", "Halloran", "Ibarra"};
constexpr const char* tags[] = {"train",    "locomotive", "wagon", "multiple_unit", "tram",
                                "bus",      "truck",      "ship",  "plane",         "station",
                                "building", "europe",     "usa",   "script_mod",    "tool"};
constexpr const char* words[] = {"the",   "line",  "with",    "two",        "liveries", "available",
                                 "from",  "and",   "carries", "passengers", "cargo",    "between",
                                 "towns", "model", "sounds",  "für"};

constexpr int earliestTime = 1'500'000'000;
constexpr int latestTime = 1'750'000'000;
constexpr int authorCount = 3'000;

/// What a mod and its index entry have in common, and the source of whatever else is invented about them.
class Invented {
    // First, since the other members are drawn from it.
    QRandomGenerator m_random;

public:
    // The number is both seed and id. The members below are drawn in the order of their
    // declaration, so moving one, or adding a draw between them, changes what the same number
    // yields.
    explicit Invented(int number) : m_random(number), id(number) {}

    // bounded() leaves out its upper limit, hence the + 1: between(1, 5) can give 5, and two equal
    // bounds give that one value.
    int between(int lowest, int highest) { return m_random.bounded(lowest, highest + 1); }
    bool oneIn(int count) { return between(1, count) == 1; }
    QString anyOf(std::span<const char* const> choices) { return choices[m_random() % choices.size()]; }

    QString prose(int fewestWords, int mostWords)
    {
        QStringList text;
        for (int left = between(fewestWords, mostWords); left > 0; --left)
            text.append(anyOf(words));
        return text.join(u' ');
    }

    /// As the inside of a list, in Lua and in JSON.
    QString quotedTags()
    {
        QStringList chosen;
        // The draws may repeat a tag, and only the first of each is kept: tram, bus, tram becomes
        // "tram","bus". At least one tag remains.
        for (int left = between(1, 5); left > 0; --left)
            chosen.append('"' + anyOf(tags) + '"');
        chosen.removeDuplicates();
        return chosen.join(u',');
    }

    const int id;
    const int authorId = between(1, authorCount);
    // An authorId of 25 takes people[25 % 11], which is people[3], and makes "Tessaly25". The
    // number keeps authors of the same name apart.
    const QString author = people[authorId % std::size(people)] + QString::number(authorId);
    // Within braces the three draws are made from left to right, so a seed leads to one name only.
    const QString name =
        QStringList{anyOf(kinds), anyOf(things), QString::number(between(1, 999))}.join(u' ');
    const QString folder = QString("%1_model%2_1").arg(author.toLower()).arg(id);
};

QString settingsLua(Invented& mod)
{
    constexpr const char* definitions[] = {
        R"(type = "boolean", default = true)",
        R"(type = "number", default = 90, min = 10, max = 600)",
        R"(type = "string", default = "Line")",
        R"(type = "table", default = { 10 },
                values = { { text = _("Often"), value = 10 }, { text = _("Seldom"), value = 30 } })",
    };
    QString settings;
    for (int order = mod.between(2, 6); order > 0; --order) {
        settings += QString(R"(
            option%1 = {
                order = %1, name = _("Option %1"), description = _("%2"),
                %3,
            },)")
                        .arg(QString::number(order), mod.prose(4, 12), mod.anyOf(definitions));
    }
    // The comma at the end lets the text stand between two fields of the table in modLua, where an
    // empty string fits as well.
    return "settings = {" + settings + "\n        },";
}

QByteArray modLua(Invented& mod)
{
    const QString script = R"(function data()
    return {
        info = {
            name = _("name"),
            description = _("description"),
            minorVersion = %1,
            severityAdd = "NONE",
            severityRemove = "WARNING",
            authors = {
                { name = "%2", role = "CREATOR", vlnetId = %3 },%4
            },
            tags = { %5 },
            vlnetId = %6,
        },
        %7
        runFn = function(settings)
            addModifier("loadModel", function(fileName, model) return model end)
        end,
    }
end
)";
    // Each arg() fills the lowest marker that is left, so the calls must follow the numbers. Being
    // chained, they also draw from the mod in that order. About half of the mods get a vlnetId of
    // 0 in place of their id.
    return script.arg(mod.between(0, 9))
        .arg(mod.author)
        .arg(mod.authorId)
        .arg(mod.oneIn(3) ? R"( { name = "Nia Okoro", role = "TESTER" },)" : "")
        .arg(mod.quotedTags())
        .arg(mod.oneIn(2) ? mod.id : 0)
        .arg(mod.oneIn(6) ? settingsLua(mod) : QString())
        .toUtf8();
}

QByteArray stringsLua(Invented& mod)
{
    QString languages;
    for (const QString& code : QStringList{"en", "de", "fr", "ru"}.first(mod.between(1, 4))) {
        languages +=
            QString("        %1 = {\n            name = \"%2\",\n            description = \"%3\",\n")
                .arg(code, mod.name, mod.prose(10, 120));
        for (int number = mod.between(0, 8); number > 0; --number)
            languages += QString("            vehicle%1 = \"%2\",\n").arg(number).arg(mod.prose(2, 10));
        languages += "        },\n";
    }
    return QString("function data()\n    return {\n" + languages + "    }\nend\n").toUtf8();
}

QString fileRecords(Invented& mod, int changed)
{
    const QString record =
        R"({"fileid":%1,"filename":"%2.zip","url":"%3/%1/%2.zip","timechanged":%4,"foldername":"%2"})";
    QStringList records;
    // About four mods in five have a single file. The count ends at 1, the one record with the
    // mod's own folder; the others get a prefix such as extra2_, so the folders of an entry
    // differ.
    for (int number = mod.oneIn(5) ? mod.between(2, 4) : 1; number > 0; --number) {
        const QString folder = number == 1 ? mod.folder : QString("extra%1_").arg(number) + mod.folder;
        records.append(record.arg(number).arg(folder).arg(mod.id).arg(changed));
    }
    return records.join(u',');
}

// Takes the mod by value, as the draws made here advance the generator and the caller's object
// should not notice.
QString indexEntry(Invented mod)
{
    const QString entry =
        R"({"source":"doduze","id":%1,"name":"%2","author":"%3","authorid":%4,"version":"1.%5","type":"%6",)"
        R"("url":"%7","thumbnail":"%1/preview.jpg","timecreated":%8,"timechanged":%9,"tags":[%10],"files":[%11]})";
    const int created = mod.between(earliestTime, latestTime);
    const int changed = mod.between(created, latestTime);
    // One call fills all eleven markers, and %10 is read as marker ten, not as %1 with a 0 behind
    // it.
    return entry.arg(QString::number(mod.id), mod.name, mod.author, QString::number(mod.authorId),
                     QString::number(mod.between(0, 9)), QString(mod.oneIn(20) ? "map" : "mod"),
                     mod.oneIn(2) ? "entry/" + QString::number(mod.id) : QString(), QString::number(created),
                     QString::number(changed), mod.quotedTags(), fileRecords(mod, changed));
}

} // namespace

QStringList writeMods(const QString& modsFolder, const QString& workshopFolder, Size size)
{
    QStringList folders;
    for (int number = 0; number < size.mods; ++number) {
        const bool indexed = number % 5 < 3;
        // With fullSize the quotient is 10, so number 7 gets id 71, which the index has, while
        // number 3 gets 50,004, beyond its last id of 50,000. size.entries must not be below
        // size.mods: the quotient would be 0 and all indexed mods would share id 1.
        Invented mod(indexed ? 1 + number * (size.entries / size.mods) : 1 + size.entries + number);
        const bool fromWorkshop = !indexed && mod.oneIn(2);
        folders.append((fromWorkshop ? workshopFolder + QString::number(mod.id) : modsFolder + mod.folder) +
                       '/');
        test::writeTree(
            folders.last(),
            {{"mod.lua", modLua(mod)}, {"strings.lua", stringsLua(mod)}, {"res/model.mdl", "model"}});
    }
    return folders;
}

QByteArray modIndex(Size size, const QString& server)
{
    QStringList entries;
    for (int id = 1; id <= size.entries; ++id)
        entries.append(indexEntry(Invented(id)));
    const QString index = R"({"repo_info":{"name":"Doduze","source":"doduze"},"mod_base_url":"%1/mods/",)"
                          R"("file_base_url":"%1/files/","thumbnail_base_url":"%1/thumbnails/","mods":[%2]})";
    // Both texts go in with one call, so the long list of entries is not searched for markers
    // again.
    return index.arg(server, entries.join(u',')).toUtf8();
}

test::Tree largeMod(int files, qsizetype bytes)
{
    Invented mod(0);
    test::Tree tree{{"mod.lua", modLua(mod)}, {"strings.lua", stringsLua(mod)}};
    QRandomGenerator noise;
    // The two scripts count as files too, so 100 files means 98 blobs of bytes / files each.
    while (tree.size() < files) {
        QList<quint32> content(bytes / files / qsizetype{sizeof(quint32)});
        // The mask leaves four random bits in each byte, which is why the content packs to about
        // half. A generator built without a seed uses a fixed one, so the content is the same in
        // every run.
        std::ranges::generate(content, [&] { return noise() & 0x0F0F0F0F; });
        // The tree grows by one with each blob, so its size serves as the next number: the first
        // is group2/part2.blob, and part52 falls into group2 again.
        tree.insert(QString("res/models/group%1/part%2.blob").arg(tree.size() % 50).arg(tree.size()),
                    QByteArray(reinterpret_cast<const char*>(content.constData()), bytes / files));
    }
    return tree;
}

void writeBackups(const QString& folder, int count)
{
    const QString description =
        R"({"name":"%1","version":"1.0","author":"%2","vlm_id":"%3","filename":"%4","time":%5,"size":%6,)"
        R"("checksum":"%7"})";
    for (int number = 0; number < count; ++number) {
        // Backups 0, 1 and 2 are of mod 0, the next three of mod 1, and so on. The number in the
        // file name keeps them apart.
        const Invented mod(number / 3);
        const QString name = QString("%1.%2.zip").arg(mod.folder).arg(number);
        const QByteArray content = name.toUtf8();
        test::writeFile(folder + name, content);
        // The first call fills %1 to %4 together, the chained ones %5 to %7. Size and checksum are
        // taken from the content just written, so each description matches its backup.
        test::writeFile(folder + name + ".backup", description.arg(mod.name, mod.author, mod.folder, name)
                                                       .arg(earliestTime + number)
                                                       .arg(content.size())
                                                       .arg(text::md5(content))
                                                       .toUtf8());
    }
}

} // namespace qorda::bench
