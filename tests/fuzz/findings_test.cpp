/*
 * Replays the stored fuzz inputs: each subfolder of the findings folder bears the name of a
 * target, whose reader gets the files in it one by one. The suite takes its parameters from
 * `fuzz::targets()`, so a subfolder with another name would go unread; a separate test fails on
 * it.
 */
#include "foundation/files.h"
#include "fuzz/entry_points.h"
#include "support/sandbox.h"

#include <QDir>

namespace qorda::test {
namespace {

const QString findings = QStringLiteral(QORDA_FUZZ_FINDINGS);

TEST(FuzzFindings, AreKeptOnlyForTargetsThatExist)
{
    for (const QString& folder : QDir(findings).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_NE(fuzz::target(folder), nullptr) << folder.toStdString();
}

/// Each target in a process of its own, as the fuzzer ran it.
class FuzzFinding : public Sandbox, public testing::WithParamInterface<const char*> {};

TEST_P(FuzzFinding, IsReadWithoutHarm)
{
    const fuzz::Target& target = *fuzz::target(QString::fromLatin1(GetParam()));
    const QDir folder(findings + '/' + target.name);
    // A target without a folder gives an empty list here and passes.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        const auto input = files::read(folder.filePath(name));
        ASSERT_TRUE(input);
        target.read(*input);
    }
}

std::vector<const char*> targetNames()
{
    std::vector<const char*> names;
    for (const fuzz::Target& target : fuzz::targets())
        names.push_back(target.name);
    return names;
}

// Googletest allows letters, digits and underscores in these names, so target names must keep to
// them.
INSTANTIATE_TEST_SUITE_P(EachTarget, FuzzFinding, testing::ValuesIn(targetNames()),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace qorda::test
