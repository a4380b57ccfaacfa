/*
 * Checks that the built-in 7z files are written out one by one, so that a file already there
 * survives and a failure is logged for each name.
 */
#include "foundation/files.h"
#include "library/fixture.h"
#include "library/module_archive.h"

#include <QDir>

namespace qorda::test {
namespace {

class BuiltInSevenZip : public LibraryTest {
protected:
    const QStringList names = QDir(":/7z").entryList(QDir::Files);
};

TEST_F(BuiltInSevenZip, IsWrittenWhereItIsMissingAndWhatIsThereStays)
{
    // One file is written beforehand and another has to be missing; with a single name the loop
    // below would check nothing.
    ASSERT_GE(names.size(), 2);
    files::remove("7z");
    writeFile("7z/" + names.front(), "the player's own");

    archive::writeBuiltInCopy();

    EXPECT_EQ(readFile("7z/" + names.front()), "the player's own");
    for (const QString& name : names.sliced(1))
        EXPECT_EQ(readFile("7z/" + name), files::builtIn("7z/" + name)) << name.toStdString();
}

TEST_F(BuiltInSevenZip, ThatCannotBeWrittenIsLogged)
{
    ASSERT_FALSE(names.isEmpty());
    files::remove("7z");
    // A plain file of that name blocks all paths below it.
    writeFile("7z", "a file where the folder should be");

    archive::writeBuiltInCopy();

    for (const QString& name : names)
        EXPECT_TRUE(logged("archive::writeBuiltInCopy() - Error: could not write {7z/" + name + "}"));
}

} // namespace
} // namespace qorda::test
