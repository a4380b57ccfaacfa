/*
 * Turns model keys and mod records into ids, origins, display strings and permissions, without
 * touching the model itself. The first character of a key tells where the mod lives, and building
 * a key, reading its origin and cutting it back to a folder name all rely on the same marks. Ids
 * are underscore-separated fields with the major version last; one function fills gaps in a record
 * from its id, another builds an id from a record.
 */
#include "library/module_mods.h"

#include "foundation/deployment.h"
#include "foundation/text.h"

#include <QRegularExpression>
#include <QSet>

namespace qorda::mods {
namespace {

constexpr QChar workshopMark = u'*';
constexpr QChar stagingMark = u'?';
constexpr QLatin1String workshopSuffix("_1");

QSet<QString> vanillaIds()
{
    // The loop adds seven missions for each campaign, such as
    // "kolvagames_campaign_eu_mission_01_1"; the literal 0 before the mission number fits single
    // digits only.
    QSet<QString> ids = {"kolvagames_no_costs_1", "kolvagames_vehicles_no_end_year_1"};
    for (const QString campaign : {"eu", "usa"}) {
        for (int mission = 1; mission <= 7; ++mission)
            ids.insert(QString("kolvagames_campaign_%1_mission_0%2_1").arg(campaign).arg(mission));
    }
    return ids;
}

QString idField(const QString& text, const QString& fallback)
{
    // Underscores go too, so a field can never add a separator to the id: "Nice_Bridge 2" becomes
    // "nicebridge2".
    static const QRegularExpression other("[^a-z0-9]");
    const QString field = text.toLower().remove(other);
    return field.isEmpty() ? fallback : field;
}

} // namespace

bool isValidID(const QString& id)
{
    // At least one field must stand before the number, so "bridge_2" passes and "2" does not.
    // Unlike `$`, `\z` also refuses a trailing line break.
    static const QRegularExpression rule(R"(\A([A-Za-z0-9\-]+_)+[0-9]+\z)");
    return rule.match(id).hasMatch();
}

bool isWorkshopID(const QString& name)
{
    static const QRegularExpression rule(R"(\A[0-9]+\z)");
    return rule.match(name).hasMatch();
}

bool isVanillaMod(const QString& id)
{
    static const QSet<QString> ids = vanillaIds();
    return ids.contains(id);
}

Origin originOf(const QString& key)
{
    if (key.startsWith(workshopMark))
        return Origin::workshop;
    return key.startsWith(stagingMark) ? Origin::staging : Origin::gameFolder;
}

QString workshopKey(const QString& itemNumber)
{
    return workshopMark + itemNumber + workshopSuffix;
}

QString stagingKey(const QString& folderName)
{
    return stagingMark + folderName;
}

QString folderNameOf(const QString& key)
{
    const Origin origin = originOf(key);
    // "*123_1" loses its mark and then the suffix, which leaves "123"; "?bridge" loses only the
    // mark.
    QString name = origin == Origin::gameFolder ? key : key.sliced(1);
    if (origin == Origin::workshop)
        name.chop(workshopSuffix.size());
    return name;
}

void fillInfoFromID(mod& record)
{
    // "someauthor_nice_bridge_2" gives the author "someauthor" and the name "nice_bridge", while
    // "bridge_2" has no field for an author, who becomes "unknown".
    const QStringList fields = record.vlm_id.split(u'_');
    const bool namesNoAuthor = fields.size() == 2;

    record.majorVersion = text::wholeNumber(fields.last());
    // Has to come before `version` is rebuilt below, since the minor number is taken from the old
    // text.
    if (record.minorVersion == 0)
        record.minorVersion = text::wholeNumber(text::field(record.version, u'.', 1));
    record.version = QString::number(record.majorVersion) + '.' + QString::number(record.minorVersion);

    if (record.authors.isEmpty())
        record.authors.append(namesNoAuthor ? author{"unknown"} : author{fields.first(), "CREATOR"});
    if (record.name.isEmpty())
        record.name = namesNoAuthor ? fields.first() : fields.mid(1, fields.size() - 2).join(u'_');
}

QString generateID(const mod& record)
{
    // Without authors, `value(0)` yields an empty one, and the fallback steps in.
    return idField(record.authors.value(0).name, "unknownauthor") + '_' + idField(record.name, "unknown") +
           '_' + QString::number(text::wholeNumber(record.version));
}

qsizetype getAuthorCount(const mod& record)
{
    return record.authors.size();
}

std::optional<author> getAuthor(const mod& record, qsizetype index)
{
    if (index < 0 || index >= record.authors.size())
        return std::nullopt;
    return record.authors[index];
}

QString getAuthorsString(const mod& record)
{
    QStringList names;
    for (const author& entry : record.authors)
        names.append(entry.name);
    return names.join(", ");
}

qsizetype getTagCount(const mod& record)
{
    return record.tags.size();
}

QString getTag(const mod& record, qsizetype index)
{
    // An index out of range gives an empty string.
    return record.tags.value(index);
}

QString getTagsString(const mod& record)
{
    QStringList tags = record.tags;
    tags.removeAll(QString());
    return tags.join(", ");
}

QString getWebPage(const mod& record)
{
    if (!record.url.isEmpty())
        return record.url;
    // A number of 0 means that the mod has no such page.
    if (record.aux.vlnetID != 0)
        return deployment::communityEntryPage(record.aux.vlnetID);
    return record.aux.workshopID != 0 ? deployment::workshopItemPage(record.aux.workshopID) : QString();
}

bool canUninstall(const mod& record)
{
    return !record.aux.isVanilla && originOf(record.vlm_id) == Origin::gameFolder;
}

bool canBackup(const mod& record)
{
    return !record.aux.isVanilla;
}

} // namespace qorda::mods
