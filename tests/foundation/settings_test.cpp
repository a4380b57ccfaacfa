/*
 * Checks the settings file: defaults for missing keys, reading a file edited by hand, and writing
 * it back without losing its content. Values go in through settings::setString() and setInteger(),
 * and the tests then compare the stored bytes or read the values again. The last test covers
 * deployment values, which are overridden one key at a time.
 */
#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/module_settings.h"
#include "support/sandbox.h"

#include <QFile>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>

namespace qorda::test {
namespace {

using Settings = Sandbox;

const QString file = "QORDA.ini";

TEST_F(Settings, HaveTheirDefaultsWithoutCreatingAFile)
{
    EXPECT_EQ(settings::getInteger("window", "x"), -1);
    EXPECT_EQ(settings::getInteger("columns", "3"), 0);
    EXPECT_EQ(settings::getInteger("color", "mod_update_available"), 39423);
    EXPECT_EQ(settings::getString("", "locale"), "en");
    EXPECT_FALSE(files::exists(file));
}

TEST_F(Settings, KeepTheOrderAndCommentsOfAFileEditedByHand)
{
    // F6 is "ö" in Latin-1 and not valid UTF-8, so the reader has to cope with an older encoding.
    // "yes" does not start with a number and reads as 0, and "author" has no equals sign but still
    // counts as a key with an empty value.
    writeFile(
        file,
        ";top\nPATH=C:\\J\xF6rg\ncompareVersion = yes\n\n[Window]\n\tx =  5 \n; last\n[pack]\nauthor\n");
    EXPECT_EQ(settings::getString("", "path"), "C:\\Jörg");
    EXPECT_EQ(settings::getInteger("", "compareVersion"), 0);
    EXPECT_EQ(settings::getInteger("window", "X"), 5);
    EXPECT_EQ(settings::getString("pack", "author"), "");

    settings::setString("", "path", "D:\\Jörg");
    settings::setString("", "locale", "de");
    settings::setInteger("window", "y", -7);
    settings::setInteger("columns", "0", 300);
    // Storing rewrites the file as UTF-8 with a byte order mark and CR LF. A new key goes after
    // the last one of its section, so "y" stands before the closing comment, and a new section
    // goes to the end.
    EXPECT_EQ(readFile(file),
              "\xEF\xBB\xBF\r\n; top\r\npath = D:\\Jörg\r\ncompareVersion = yes\r\nlocale = de\r\n"
              "[Window]\r\nx = 5\r\ny = -7\r\n; last\r\n\r\n[pack]\r\nauthor = \r\n\r\n"
              "[columns]\r\n0 = 300\r\n");
}

TEST_F(Settings, CannotBeAddedThroughLineBreaksInAValue)
{
    settings::setString("pack", "author", "Eve\r\n[proxy]\nenabled = 1\rserver = evil");
    EXPECT_EQ(settings::getInteger("proxy", "enabled"), 0);
    EXPECT_EQ(settings::getString("pack", "server"), "");
    // Each line break becomes one space, CR LF counting as a single break. Written as it is, the
    // value would open a [proxy] section at the next reading.
    EXPECT_EQ(settings::getString("pack", "author"), "Eve [proxy] enabled = 1 server = evil");
}

TEST_F(Settings, AreReadableByTheirOwnerOnlyAndSurviveAFailedWrite)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has neither file modes for others nor a limit on the size of a process's files; "
                    "the platform tests check its private files";
#else
    writeFile(file, "path = /games");
    dropPrivileges();
    ASSERT_TRUE(settings::setString("proxy", "password", "x"));
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QByteArray whole = readFile(file);

    // A file that cannot be read must not be taken for an empty one, or storing the locale would
    // wipe out the path and the password.
    QFile::setPermissions(file, {});
    EXPECT_FALSE(settings::setString("", "locale", "de"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    // Writing beyond the size limit raises SIGXFSZ, which ends the process by default; when
    // ignored, the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, to 10 bytes. With the hard limit left unlimited, an ordinary
    // user can raise it again.
    rlimit fullDisk{.rlim_cur = 10, .rlim_max = RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fullDisk), 0);
    const bool stored = settings::setString("", "locale", "de");
    // The limit applies to the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    fullDisk.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &fullDisk);

    EXPECT_FALSE(stored);
    EXPECT_EQ(readFile(file), whole);
#endif
}

TEST_F(Settings, OfTheDeploymentAreOverriddenKeyByKey)
{
    deploy("communitySite", "https://other.example");
    EXPECT_EQ(deployment::communityEntryPage(12), "https://other.example/filebase/index.php/Entry/12");
    EXPECT_EQ(deployment::values().communityName, "Doduze");
}

} // namespace
} // namespace qorda::test
