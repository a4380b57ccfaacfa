#include "foundation/json.h"
#include "repository/module_repository_formats.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

namespace qorda::test {
namespace {

constexpr qint64 bound = qint64{64} << 20;

QByteArray indexOf(const QByteArray& entry, qsizetype count)
{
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
    const QByteArray hostile[] = {
        indexOf("{}", 190'000),
        indexOf("0", 190'000),
        indexOf(R"({"name": ")" + escaped + R"(", "tags": ["a", "b", "c", "d"]})", 20'000),
        indexOf(R"({"files": [{}, {}, {}, {}, {}, {}, {}, {}, {}]})", 20'000),
    };
    for (const QByteArray& index : hostile) {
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
    EXPECT_TRUE(fitsTheBound(ordinary));
}

} // namespace
} // namespace qorda::test
