/*
 * Checks the general helpers: paths and folders, the test for a game folder, sizes and hexadecimal
 * text, reading numbers, and sorting lists of pointers. The folder tests work on real files in the
 * sandbox and compare both results and log lines, while the others feed tables of input and
 * expected output to functions that need no files. Where file permissions matter, privileges are
 * dropped before the check.
 */
#include "foundation/files.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/module_misc_sort.h"
#include "foundation/text.h"
#include "support/permissions.h"
#include "support/sandbox.h"

#include <QDir>

#include <cstdlib>
#include <limits>

namespace qorda::test {
namespace {

using Folders = Sandbox;
using testing::ElementsAre;

TEST(Paths, HaveOneKindOfSeparatorAndEndInOne)
{
    // Each case holds a path, a delimiter and the result. A run of slashes of either kind becomes
    // one delimiter, and the result ends in exactly one, so "a//b/\c" gives "a\b\c\". Two leading
    // separators survive when the delimiter is a backslash, and a delimiter may be longer than one
    // character.
    const std::array<QString, 3> cases[] = {
        {"", "\\", "\\"},
        {"", "", QDir::toNativeSeparators("/")},
        {"/", "\\", "\\"},
        {R"(a//b/\c)", "\\", R"(a\b\c\)"},
        {R"(C:\Games/\Velmora/)", "/", "C:/Games/Velmora/"},
        {R"(\\server\share\\game)", "\\", R"(\\server\share\game\)"},
        {"mods/a_1/", "/", "mods/a_1/"},
        {R"(/a\b)", "::", "::a::b::"},
    };
    for (const auto& [path, delimiter, expected] : cases) {
        EXPECT_EQ(misc::path(path, delimiter), expected);
    }
    // With the system's separator: on Windows, two leading ones begin a network path and stay.
#ifdef _WIN32
    EXPECT_EQ(misc::path("//home/ann/../x"), R"(\\home\ann\..\x\)");
#else
    // ".." is kept as written, not resolved.
    EXPECT_EQ(misc::path("//home/ann/../x"), "/home/ann/../x/");
#endif

    EXPECT_EQ(misc::getFolderName(R"(C:\Games\my_mod_1\)"), "my_mod_1");
    EXPECT_EQ(misc::getFolderName(R"(C:\)"), "C:");
    EXPECT_EQ(misc::getFolderName(""), "");
}

TEST_F(Folders, AreCreatedLevelByLevel)
{
    EXPECT_TRUE(misc::CreateDirectory(root + "a/b"));
    EXPECT_TRUE(misc::CreateDirectory(root + "a/b"));
    const QString levels = "misc::CreateDirectory(" + root + "a/)\r\nmisc::CreateDirectory(" + root + "a/b/)";
    EXPECT_TRUE(logged(QDir::toNativeSeparators(levels)));
    // There is one line for each level created, "a" and "a/b"; the second call finds both and adds
    // none.
    EXPECT_EQ(timesLogged("misc::CreateDirectory(" + QDir::toNativeSeparators(root)), 2);

    writeFile("file", "in the way");
    EXPECT_FALSE(misc::CreateDirectory("file/below"));
}

TEST_F(Folders, AreMeasuredWithoutFollowingALinkBackIntoThem)
{
    writeTree("mod", {{"a", "12"}, {"res/.b", "345"}});
#ifdef _WIN32
    // Qt makes a shortcut file there, which is no link; Wine makes neither a junction nor a symbolic link.
    const QString command =
        R"(mklink /J mod\res\loop ")" + QDir::toNativeSeparators(dataFolder + "mod") + '"';
    // A successful exit code is not enough: unless the file can be read through the junction, the
    // size below would prove nothing about links.
    if (std::system((command + " >NUL 2>&1").toLocal8Bit().constData()) != 0 ||
        readFile("mod/res/loop/a") != "12")
        GTEST_SKIP() << "This system cannot make junctions";
#else
    makeLink("mod/res/loop", dataFolder + "mod");
#endif
    ASSERT_EQ(readFile("mod/res/loop/a"), "12");
    // 2 + 3 bytes. Following the link would count "a" again and lead back into the same folder
    // without end.
    EXPECT_EQ(misc::getDirectorySize("mod"), 5);
    EXPECT_THAT(misc::listFilesRecursive("mod"), ElementsAre("a", "res/.b"));

    EXPECT_EQ(misc::getDirectorySize("missing"), 0);
    EXPECT_TRUE(logged(QDir::toNativeSeparators("          ERROR: could not examine directory missing/")));
}

TEST_F(Folders, PassForTheGameWithItsResourcesAndAnExecutable)
{
    using enum misc::GameFolderCheck;
    // "game" has a res folder and an executable of two bytes. "tiny" differs in that its
    // executable has only one byte, and "bare" lacks the res folder.
    writeTree(root, {{"game/res/x", ""},
                     {"game/VelmoraLauncher.exe", "MZ"},
                     {"game/QORDA.tmp", "left over"},
                     {"tiny/res/x", ""},
                     {"tiny/Velmora.exe", "M"},
                     {"bare/Velmora", "ELF"}});
    // The superuser may write despite file modes, so the check for an unwritable folder needs an
    // ordinary user.
    dropPrivileges();

    EXPECT_EQ(misc::checkGameDirectory(root + "game"), usable);
    // A file of this name left from before neither fails the check nor outlasts it.
    EXPECT_FALSE(files::exists(root + "game/QORDA.tmp"));
    EXPECT_EQ(misc::checkGameDirectory(root + "tiny"), notAGameFolder);
    EXPECT_EQ(misc::checkGameDirectory(root + "bare"), notAGameFolder);
    {
        const Unwritable game(root + "game", "QORDA.tmp");
        EXPECT_EQ(misc::checkGameDirectory(root + "game"), notWritable);
    }

    main::testMode = true;
    // Test mode lets a folder without res pass, but the folder still has to exist.
    EXPECT_EQ(misc::checkGameDirectory(root + "bare"), usable);
    EXPECT_EQ(misc::checkGameDirectory(root + "missing"), notAGameFolder);
    EXPECT_EQ(misc::checkGameDirectory(""), notAGameFolder);
}

TEST_F(Folders, KeepAnExistingFileUnlessABuiltInOneIsToOverwriteIt)
{
    writeFile("file", "");
    EXPECT_FALSE(misc::extractBinary("file", "new", misc::Overwrite::no));
    EXPECT_EQ(readFile("file"), "");
    EXPECT_TRUE(misc::extractBinary("file", "new", misc::Overwrite::yes));
    EXPECT_EQ(readFile("file"), "new");
}

TEST(Texts, OfSizesAndBytes)
{
    // The unit changes only above 1024, so 1024 stays in bytes and 1 << 20 is 1024.00 kiB, while
    // 1536 / 1024 gives 1.50 kiB.
    const std::pair<qint64, QString> sizes[] = {
        {-1, "-1 B"},
        {1024, "1024 B"},
        {1536, "1.50 kiB"},
        {1 << 20, "1024.00 kiB"},
        {3LL << 30, "3.00 GiB"},
        {(1LL << 40) + 1, "1.00 TIB"},
    };
    for (const auto& [bytes, expected] : sizes)
        EXPECT_EQ(misc::printSize(bytes), expected);

    // Each pair of characters is read as far as it is hexadecimal: "4z" gives 04 and "z4" gives
    // 00. An odd number of characters gives no result at all.
    EXPECT_EQ(misc::MemToHexStr(misc::HexStrToMem("0aFF4zz4").value()), "0AFF0400");
    EXPECT_FALSE(misc::HexStrToMem("abc"));
}

TEST(Texts, AreReadAsNumbersFromTheirStart)
{
    // The whole number stops at the first character that is not a digit, so "1e2x" gives 1, while
    // the decimal reader takes the exponent and gives 100. Decimals are written with at most ten
    // places and without trailing zeros, which turns -1e-11 into "0", with no minus sign.
    const std::tuple<QString, qint64, QString> cases[] = {
        {" 12abc", 12, "12"},
        {"yes", 0, "0"},
        {"-5.50", -5, "-5.5"},
        {"-0", 0, "0"},
        {"1.", 1, "1"},
        {"+.33333333333333", 0, "0.3333333333"},
        {"1e2x", 1, "100"},
        {"-1e-11", -1, "0"},
        {"1,5", 1, "1"},
        {"-Infinity", 0, "-Infinity"},
        {"1e999", 1, "+Infinity"},
        {"NaN", 0, "NaN"},
    };
    for (const auto& [input, whole, decimal] : cases) {
        EXPECT_EQ(text::wholeNumber(input), whole) << input.toStdString();
        EXPECT_EQ(text::fromDecimal(text::decimalNumber(input)), decimal);
    }
    // A number too large for 64 bits is held at the limit instead of wrapping round.
    EXPECT_EQ(text::wholeNumber(QString(30, u'9')), std::numeric_limits<qint64>::max());
}

struct Record {
    QString name;
    qint64 time = 0;
};

TEST(Sorting, OrdersPointersByAFieldOfTheirRecords)
{
    const Record records[] = {{"apple", 5}, {"Zeta", 9}, {"_x", 7}, {"Äpfel", 1}};
    // Both bounds are inclusive positions, and a last of -1 stands for the end of the list.
    const auto sorted = [&](misc::SortOptions options, auto field, qsizetype first = 0, qsizetype last = -1) {
        std::vector list = {&records[0], &records[1], &records[2], &records[3]};
        misc::sortPointerList(list, options, field, first, last);
        QStringList names;
        for (const Record* record : list)
            names.append(record->name);
        return names.join(' ');
    };

    // Plain order goes by character code: Z (5A), _ (5F), a (61), Ä (C4). Ignoring case compares
    // small letters, which puts "_" before both "apple" and "Zeta" in the next check.
    EXPECT_EQ(sorted({}, &Record::name), "Zeta _x apple Äpfel");
    EXPECT_EQ(sorted(misc::SortOption::ignoreCase, &Record::name), "_x apple Zeta Äpfel");
    EXPECT_EQ(sorted(misc::SortOption::descending, &Record::time), "Zeta _x apple Äpfel");
    EXPECT_EQ(sorted({}, &Record::time, 1, 2), "apple _x Zeta Äpfel");
}

TEST(Sorting, CopesWithAMillionEqualKeys)
{
    const Record same{"same", 1};
    const Record newer{"newer", 2};
    // Many equal keys are the worst case for a simple quicksort, which would take quadratic time
    // or recurse too deeply. The one larger key starts at the end and has to come to the front.
    std::vector<const Record*> list(1'000'000, &same);
    list.push_back(&newer);
    misc::sortPointerList(list, misc::SortOption::descending, &Record::time);
    EXPECT_EQ(list.front(), &newer);
}

} // namespace
} // namespace qorda::test
