/*
 * Checks how much memory the reading of a mod index takes, and that its two ways of reading agree.
 * One test measures the growth of a child process against the bound, for indexes shaped to cost
 * much. The other reads an index whole and in parts, at budgets around the least that suffices,
 * and compares records, memory left and log.
 */
#include "foundation/json.h"
#include "foundation/module_debugger.h"
#include "repository/module_repository_formats.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace qorda::test {
namespace {

constexpr qint64 bound = qint64{64} << 20;

QByteArray indexOf(const QByteArray& entry, qsizetype count)
{
    // The last entry goes in without a comma, so count must be at least 1: an entry 0 with count 3
    // gives [0,0,0].
    return R"({"repo_info": {"source": "doduze"}, "mods": [)" + QByteArray(entry + ',').repeated(count - 1) +
           entry + "]}";
}

/// Reads the index as the loader does, with `bound` left for all indexes.
bool fitsTheBound(const QByteArray& index)
{
    auto parsed = json::parse(index).root;
    qint64 memoryLeft = bound;
    return parsed && repository::readModIndex(*parsed, memoryLeft).has_value();
}

TEST(ModIndex, TakesNoMoreMemoryThanItsBoundAsMeasuredWhateverItHolds)
{
    QORDA_REQUIRE_PROCESS_COPIES();
    const QByteArray escaped = QByteArray(R"(\u00e4)").repeated(200);
    // The shapes strain different parts: bare entries, where 190,000 of {} take just 570,000 bytes
    // of text with their commas, long escaped names with four tags, and nine empty files to a
    // record.
    const QByteArray hostile[] = {
        indexOf("{}", 190'000),
        indexOf("0", 190'000),
        indexOf(R"({"name": ")" + escaped + R"(", "tags": ["a", "b", "c", "d"]})", 20'000),
        indexOf(R"({"files": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})", 20'000),
    };
    for (const QByteArray& index : hostile) {
        // The verdict does not matter here: a refusal is as good as a reading, as long as the
        // growth stays below the bound.
        const auto growth = peakGrowthInChild([&] { fitsTheBound(index); });
        ASSERT_TRUE(growth);
        if (measuresTheProgramsOwnMemory) {
            EXPECT_LT(*growth, bound) << index.first(80).toStdString();
        }
    }

    const QByteArray ordinary =
        indexOf(R"({"source": "doduze", "id": 1, "name": "Valley Bus", "version": "1.2",)"
                R"( "tags": ["bus"], "files": [{"fileid": 1, "url": "bus.zip"}]})",
                20'000);
    // Without this a loader that refused everything would pass.
    EXPECT_TRUE(fitsTheBound(ordinary));
}

/// What a read of an index leaves behind.
struct Reading {
    // Empty when the index was refused.
    std::optional<QStringList> index;
    qint64 memoryLeft = 0;
    // Just the messages that this read added.
    QString log;

    bool operator==(const Reading&) const = default;
};

// GoogleTest finds this by its name and prints with it on a mismatch. The first line holds the
// bases and is no record, hence the - 1; a refused index shows as -1 records.
void PrintTo(const Reading& reading, std::ostream* stream)
{
    *stream << (reading.index ? reading.index->size() - 1 : -1) << " records, " << reading.memoryLeft
            << " bytes left, log:\n"
            << reading.log.toStdString();
}

/// What the records of an index hold, each in a line.
QStringList linesOf(const repository::repo_mods& index)
{
    QStringList lines{index.mod_base_url + ' ' + index.file_base_url};
    for (const repository::mod& record : index.mods) {
        QStringList files;
        for (const repository::file& archive : record.files)
            files << archive.url.toString();
        lines << QStringList{QString::number(record.id),     record.name,
                             record.url.toString(),          record.tags.join(','),
                             record.tagsLocalized.join(','), files.join(',')}
                     .join(' ');
    }
    return lines;
}

// memoryLeft comes in by value and readModIndex() changes this copy through its reference, so the
// caller's budget stays as it is for the next read.
Reading readIndex(const QByteArray& text, qint64 memoryLeft, bool inParts)
{
    json::Document document = json::parse(text).root.value();
    // Without longestList the loader has no list to split and reads the document in one piece.
    if (!inParts)
        document.longestList.reset();
    const qsizetype start = debugger::getLog().size();
    const auto index = repository::readModIndex(document, memoryLeft);
    return {index ? std::optional(linesOf(*index)) : std::nullopt, memoryLeft,
            debugger::getLog().sliced(start)};
}

using ModIndexInParts = Sandbox;

TEST_F(ModIndexInParts, GivesTheRecordsVerdictAndLogOfTheWholeReadAtEveryBudget)
{
    const QByteArray small = R"({"id": 2, "timechanged": 5, "tags": ["unknown_b"], "url": "b"})";
    const QByteArray large = R"({"id": 1, "name": ")" + QByteArray(3000, 'n') +
                             R"(", "tags": ["unknown_a", "bus"], "files": [{"url": "a.zip"}]})";
    const auto list = [](const QByteArray& first, qsizetype firstCount, const QByteArray& rest,
                         qsizetype restCount) {
        // Two of a and three of b give [a,a,b,b,b]; restCount must be at least 1.
        return "[" + QByteArray(first + ',').repeated(firstCount) +
               QByteArray(rest + ',').repeated(restCount - 1) + rest + "]";
    };
    const QByteArray bases = R"("mod_base_url": "https://mods/", "file_base_url": "https://files/")";
    const QByteArray indexes[] = {
        // The records of one part take nearly all.
        "{" + bases + R"(, "mods": )" + list(large, 2000, small, 4000) + "}",
        "{" + bases + R"(, "mods": )" + list(small, 4000, large, 1000) + "}",
        // A base named after the list.
        R"({"mods": )" + list(small, 4000, large, 500) + ", " + bases + "}",
        // A second list of the same name takes the place of the first, however either is written.
        R"({"mods": )" + list(large, 100, small, 4500) + R"(, "mods": [)" + small + "]}",
        R"({"mods": )" + list(large, 100, small, 4500) + R"(, "mods": [)" + large + "]}",
        R"({"mods": )" + list(small, 4000, large, 500) + "}",
        R"({"m\u006fds": )" + list(large, 100, small, 4500) + R"(, "mods": [)" + small + "]}",
        R"({"mods": )" + list(large, 100, small, 4500) + R"(, "m\u006fds": [)" + small + "]}",
        R"({"m\u006fds": )" + list(small, 4000, large, 500) + ", " + bases + "}",
    };
    for (const QByteArray& index : indexes) {
        SCOPED_TRACE(index.first(60).toStdString());
        // The least that the whole read takes.
        qint64 refused = 0;
        // The search relies on a read failing with refused bytes and succeeding with accepted. The
        // gap halves from 4 GiB, so 32 rounds bring it to 1.
        qint64 accepted = qint64{1} << 32;
        ASSERT_TRUE(readIndex(index, accepted, false).index);
        while (accepted - refused > 1) {
            const qint64 middle = (accepted + refused) / 2;
            (readIndex(index, middle, false).index ? accepted : refused) = middle;
        }
        // The last budget is an eighth above the least, 9,000 for 8,000. At the edge, one byte
        // counted differently by the read in parts could change its verdict.
        for (const qint64 budget : {refused, accepted, accepted + 1, accepted + (accepted >> 3)}) {
            const Reading whole = readIndex(index, budget, false);
            EXPECT_EQ(readIndex(index, budget, true), whole) << budget;
            EXPECT_EQ(whole.index.has_value(), budget >= accepted);
        }
    }
}

} // namespace
} // namespace qorda::test
