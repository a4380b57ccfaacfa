/*
 * Drives the Linux program from outside, as a player would, and judges it by its windows, log,
 * files and exit codes. A test arranges the sandbox first, since the environment and the path of
 * the executable count only for programs started afterwards. It then acts through the desktop and
 * waits for a visible result, as the program answers in its own time. The settings module is used
 * by the test as well, which can thus prepare what the program will read and check what it has
 * stored.
 */
#include "e2e/journey.h"
#include "foundation/files.h"
#include "foundation/module_locale.h"
#include "foundation/module_settings.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace qorda::test {
namespace {

using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::SizeIs;

const QString installed = "mods::doInstall() - finished";
const QString messageText = "qt_msgbox_label";

testing::AssertionResult holdsInOrder(const QString& log, const QStringList& texts)
{
    for (qsizetype position = 0; const QString& text : texts) {
        // Each search begins where the last match began, and other text may lie between the
        // matches. In "b a b" the texts "a", "b" are found at 2 and 4, while "b", "b" are both
        // found at 0.
        position = log.indexOf(text, position);
        if (position < 0)
            return testing::AssertionFailure() << "missing or too early: " << text.toStdString();
    }
    return testing::AssertionSuccess();
}

TEST_F(Journey, AnEmptyHomeGetsItsDataFolderAndLogEvenWithoutADisplay)
{
    QDir().mkpath(root + "Jörg's home");
    const QString data = root + "Jörg's home/.qorda/";
    // log() and awaitLog() read this path, so it has to follow the home that the program is given.
    logFile = data + "qorda.log";
    desktop->setVariable("HOME", root + "Jörg's home");
    desktop->setVariable("DISPLAY", "");
    desktop->setVariable("QT_QPA_PLATFORM", "offscreen");

    launch({"-TestMode"});

    // With the offscreen platform no window comes to the display, so the log has to tell how far
    // the start has got.
    awaitLog("init() -  complete\r\n");
    EXPECT_TRUE(holdsInOrder(log(), {"enable testing mode", "init() - load plugins",
                                     "misc::registerProtocolHandler() - Successful", "images::loadImages()",
                                     "init() - gameDirectory not correct!", "locale::use(en)",
                                     "center main window on primary desktop", "open settings dialog"}));
    // The keys come sorted and name files only, which is why the two empty folders are checked on
    // their own below.
    EXPECT_EQ(readTree(data).keys(),
              QStringList({"locale/de.locale", "locale/de.png", "locale/en.locale", "locale/en.png",
                           "qorda.log", "repositories/repositories.list"}));
    EXPECT_TRUE(files::isFolder(data + "7z"));
    EXPECT_TRUE(files::isFolder(data + "repositories/thumbnails"));
}

TEST_F(Journey, AFirstStartFindsTheGameAndListsItsMods)
{
    // No path is stored, so the program has to find the game itself and ask for consent in the
    // settings dialog. start() would not do here, as it waits for a list that comes only after
    // "save".
    installSample(sample::GamePath::unknown);
    Program& program = launch({sample->archive("valley_bus")});

    // gameFolder() ends in a slash, which the field does not show but the stored setting keeps.
    desktop->awaitText("installationPath", sample->gameFolder().chopped(1));
    desktop->activate("save");

    desktop->awaitText("modList", "Coastal Express");
    EXPECT_THAT(desktop->texts("modList"), SizeIs(10));
    EXPECT_THAT(desktop->texts("modList"), IsSupersetOf({"Grünwälder Bergbahn", "Hilltop Airfield"}));
    EXPECT_EQ(desktop->title(), "QORDA for Linux");
    EXPECT_FALSE(desktop->property(desktop->activeWindow(), "_NET_WM_ICON").contains("not found"));
    // The repositories load apart from the library, and launch() has waited for neither.
    desktop->awaitText("progressRepoText", "Repositories loaded");
    close(program);
    EXPECT_EQ(settings::getString("", "path"), sample->gameFolder());
    EXPECT_FALSE(log().contains("mods::doInstall(")) << "There was no game to install the archive in.";
}

TEST_F(Journey, CancellingAFirstStartEndsTheProgram)
{
    installSample(sample::GamePath::unknown);
    // Taken before the start, to show at the end that a cancelled start has left the game folder
    // as it was.
    const Tree game = readTree(sample->gameFolder());
    Program& program = launch();

    desktop->activate("cancel");

    EXPECT_EQ(program.awaitExitCode(), 0);
    EXPECT_TRUE(holdsInOrder(log(), {"exit QORDA now", "Goodbye!"}));
    EXPECT_EQ(settings::getString("", "path"), "");
    EXPECT_EQ(readTree(sample->gameFolder()), game);
}

TEST_F(Journey, ALinkFromASecondStartIsInstalledByTheFirst)
{
    installSample();
    Program& program = start();
    const QString logBefore = log();

    startAgain({"qorda://download/doduze/1104"});

    desktop->awaitText("modList", "Valley Bus");
    // A full start begins the log anew. That the old text still stands at its beginning shows that
    // the second start has left the file to the first.
    EXPECT_TRUE(log().startsWith(logBefore));
    EXPECT_TRUE(holdsInOrder(log(), {"handleParameter() - -show", "handleParameter() - qorda://download/"}));
    EXPECT_TRUE(files::hasContent(modFolder("okoro_valley_bus_1") + "res/vehicles/valley_bus.lua"));
    close(program);
    EXPECT_EQ(cached("okoro_valley_bus_1")["aux"].toObject()["installSource"].toString(), "doduze/1104/1");
}

/// Listens on the port of the single instance as the user "nobody", and tells through `report` how many bytes
/// each connection brought. Only root can do that.
pid_t listenAsAnotherUser(int report)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Whatever ends the test, the listener goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    constexpr uid_t nobody = 65534;
    // The group has to go first: once the user is no longer root, the process may not change its
    // group.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        std::_Exit(EXIT_FAILURE);
    // Made as "nobody": the kernel names a socket's maker as its owner, and the listener's stands for a
    // connection that has not been accepted yet.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{
        .sin_family = AF_INET, .sin_port = htons(14123), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    // The port may still hold the closed connections of an earlier test, as it does for the program.
    const int reuse = 1;
    if (::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 8) != 0)
        std::_Exit(EXIT_FAILURE);
    for (std::uint32_t received = 0;; received = 0) {
        if (::write(report, &received, sizeof received) != sizeof received)
            std::_Exit(EXIT_FAILURE);
        const int client = ::accept(server, nullptr, nullptr);
        std::array<char, 4096> piece{};
        for (ssize_t size = 0; (size = ::read(client, piece.data(), piece.size())) > 0;)
            received += static_cast<std::uint32_t>(size);
        ::close(client);
    }
}

TEST_F(Journey, AStartNeitherHandsItsLinkToAnotherUsersPortNorTakesHis)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can listen as another user";
    installSample();
    std::array<int, 2> report{};
    ASSERT_EQ(::pipe(report.data()), 0);
    const pid_t stranger = listenAsAnotherUser(report[1]);
    // A stranger that could not listen then ends the reports.
    ::close(report[1]);
    // Ends the listener however the test is left, also by a failed ASSERT, which returns at once.
    // Waiting for it after the kill makes sure that the port is given up and no dead process
    // remains.
    struct Ending {
        pid_t stranger;
        int reports;
        ~Ending()
        {
            ::kill(stranger, SIGKILL);
            ::waitpid(stranger, nullptr, 0);
            ::close(reports);
        }
    } ending{stranger, report[0]};
    // Blocks until the listener writes. When it has ended instead, the read meets the end of the
    // pipe and the result is UINT32_MAX, which cannot be mistaken for the 0 that is expected.
    const auto nextReport = [&] {
        std::uint32_t received = UINT32_MAX;
        return ::read(report[0], &received, sizeof received) == sizeof received ? received : UINT32_MAX;
    };
    // The first report is written only after listen() has succeeded, so the program below is sure
    // to find the port taken.
    ASSERT_EQ(nextReport(), 0U) << "listening";

    Program& program = start({"qorda://download/doduze/1104"});

    EXPECT_EQ(nextReport(), 0U) << "what the connection brought";
    desktop->awaitText("modList", "Valley Bus");
    close(program);
}

TEST_F(Journey, ALinkStartsTheProgramAndBringsNoOptionsForQtWithIt)
{
    installSample();

    // Qt takes "-platform" out of the arguments by itself and ends a program whose platform
    // plug-in it cannot load. That start() returns at all shows that the option has not reached
    // it.
    Program& program = start({"qorda://download/workshop/70520", "-platform", "planted"});

    desktop->awaitText("modList", "Old Ember");
    close(program);
}

TEST_F(Journey, TheDesktopHandsALinkToAProgramWhosePathHoldsABlank)
{
    installSample();
    // The copy has to be in place before the start, as the command for links has to name this
    // path. Unless the path is quoted there, the blank would split it after "Mod".
    executable = root + "Mod Tools/qorda";
    QDir().mkpath(root + "Mod Tools");
    ASSERT_TRUE(QFile::copy(QORDA_PROGRAM, executable));
    Program& program = start();

    Program& opener =
        desktop->start({QStandardPaths::findExecutable("xdg-open"), "qorda://download/doduze/1106"});

    EXPECT_EQ(opener.awaitExitCode(), 0);
    // What reaches the desktop's own opener is noted here, so an empty list means that the link
    // went to the program.
    EXPECT_THAT(desktop->openedFiles(), IsEmpty());
    desktop->awaitText("modList", "Leuchtturm Möwenhöft");
    close(program);
}

TEST_F(Journey, RelativeArchivesAreFoundFromWhereEachStartWasMade)
{
    installSample();
    writeFile(root + "first/bus.zip", readFile(sample->archive("valley_bus")));
    writeFile(root + "second/more mods/Möwe.zip", readFile(sample->archive("leuchtturm")));

    Program& program = start({"bus.zip"}, root + "first");
    desktop->awaitText("modList", "Valley Bus");
    // The archive is known from the start, but its installation has to wait until the library is
    // loaded.
    EXPECT_TRUE(holdsInOrder(log(), {"mods::doLoad() - finished", "mods::doInstall("}));

    // The running program works in "first". Taken from there, the path would lead to "first/more
    // mods/Möwe.zip", where nothing lies, so it must be resolved against the folder of the second
    // start.
    startAgain({"more mods/Möwe.zip"}, root + "second");
    desktop->awaitText("modList", "Leuchtturm Möwenhöft");
    close(program);
}

TEST_F(Journey, AnUpdateLeavesABackupThatBringsTheOldVersionBack)
{
    installSample();
    const QString id = "ferrin_coastal_express_1";
    // The whole folder is kept, so that the comparison at the end also finds files that the update
    // has added or the restoring has missed.
    const Tree oldVersion = readTree(modFolder(id));
    Program& program = start();

    desktop->activate("modUpdateAll");
    awaitLog(installed);
    EXPECT_NE(readFile(modFolder(id) + "mod.lua"), oldVersion["mod.lua"]);
    // The player's settings of the mod have to survive the update, although its other files are
    // replaced.
    EXPECT_EQ(readFile(modFolder(id) + "settings.lua"), oldVersion["settings.lua"]);

    desktop->focus("qt_tabwidget_tabbar");
    // The backups lie two tabs to the right of the one that is open after a start.
    desktop->press("Right");
    desktop->press("Right");
    desktop->awaitText("backupTree", "Coastal Express v1.2");
    EXPECT_THAT(desktop->texts("backupTree"), SizeIs(1));
    desktop->activate("backupCheck");
    desktop->activate("backupRestore");
    // The update has left this text in the log once already. Without the 2 the wait would end at
    // once, before anything is restored.
    awaitLog(installed, 2);

    close(program);
    EXPECT_EQ(readTree(modFolder(id)), oldVersion);
    EXPECT_EQ(cached(id)["version"].toString(), "1.2");
}

TEST_F(Journey, TheNextStartTakesUpTheWindowAndTheLibraryAsTheyWereLeft)
{
    installSample();
    settings::setInteger("columns", "1", 177);
    Program& first = start();
    const QString window = desktop->activeWindow();
    desktop->ask({"xdotool", "windowmove", window, "130", "90", "windowsize", window, "1100", "750"});
    // The window manager may resize the window after the tool has returned, so the place is read
    // only once the size has arrived.
    await("the new size", [&] { return desktop->geometry(window).size() == QSize(1100, 750); });
    const QRect place = desktop->geometry(window);
    const QStringList listed = desktop->texts("modList");
    // From here on only the list itself knows the width.
    settings::setInteger("columns", "1", 0);
    close(first);
    EXPECT_EQ(settings::getInteger("columns", "1"), 177);
    const QByteArray stored = readFile("QORDA.ini");

    Program& second = start();

    EXPECT_EQ(desktop->geometry(desktop->activeWindow()), place);
    EXPECT_EQ(desktop->texts("modList"), listed);
    close(second);
    // A run in which nothing was changed has to write the settings back byte for byte.
    EXPECT_EQ(readFile("QORDA.ini"), stored);
    // Two starts and one entry: the log holds the last run only, so the checks below speak of the
    // second start.
    EXPECT_EQ(log().count("init() -  complete"), 1);
    EXPECT_TRUE(log().contains("loaded 13 mods from mods.json"));
    // Not even the broken mod is run again: its scripts have not changed.
    EXPECT_THAT(log().split('\n').filter("lua::parseModLua() - read"), IsEmpty());
}

TEST_F(Journey, ASecondStartBringsBackAMinimisedWindow)
{
    installSample();
    Program& program = start();
    const QString window = desktop->activeWindow();
    const QRect place = desktop->geometry(window);
    desktop->ask({"xdotool", "windowminimize", window});
    // Both sides have to agree: the display calls the window iconic, and the program has no active
    // window any more. Otherwise the second start could come too early and have nothing to bring
    // back.
    await("the window to go", [&] {
        return desktop->property(window, "WM_STATE").contains("Iconic") && desktop->screen().isEmpty();
    });

    startAgain();

    await("the window to come back", [&] {
        return desktop->property(window, "WM_STATE").contains("Normal") && desktop->geometry(window) == place;
    });
    close(program);
}

TEST_F(Journey, AChangeOfLanguageRestartsTheProgramAsTheSingleInstance)
{
    installSample();
    Program& english = start({"qorda://download/doduze/1104"});
    desktop->awaitText("modList", "Valley Bus");

    desktop->press("ctrl+p");
    desktop->focus("languageSelection");
    // Moves to the first entry of the selection, whichever was chosen before.
    desktop->press("Home");
    desktop->awaitText("languageSelection", "Deutsch");
    desktop->activate("save");
    desktop->awaitText(messageText, "QORDA will now restart");
    desktop->press("Return");

    // The restarted program is another process, which the old one has started. The test holds no
    // Program for it, so close() cannot be used below.
    EXPECT_EQ(english.awaitExitCode(), 0);
    desktop->awaitText("modList", "Küstenexpress");
    // Switches the test's own texts, from which the expected caption is taken.
    locale::use("de");
    EXPECT_EQ(desktop->texts("modUninstall"), QStringList(locale::get("main", "uninstall")));
    EXPECT_FALSE(log().contains("handleParameter()")) << "The link was for the first run only.";
    startAgain({"qorda://download/workshop/70520"});
    desktop->awaitText("modList", "Old Ember");

    // Has to be read while the window is there: without an active window the screen is empty and
    // tells no process.
    const qint64 german = desktop->activeProcess();
    desktop->press("alt+F4");
    EXPECT_EQ(Program::awaitExitCodeOf(german), 0);
    EXPECT_EQ(cached("okoro_valley_bus_1")["aux"].toObject()["installSource"].toString(), "doduze/1104/1");
}

TEST_F(Journey, QtsOwnRequestersSpeakTheLanguageFromTheTranslationsBesideTheProgram)
{
    // As in the Windows folder: Qt's translations beside the program, and none where Qt's settings point.
    installSample();
    const QString folder = root + "portable/";
    executable = folder + "qorda";
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QDir().mkpath(folder + "translations");
    ASSERT_TRUE(QFile::copy(QORDA_PROGRAM, executable));
    ASSERT_TRUE(QFile::copy(qtTranslations + "/qtbase_de.qm", folder + "translations/qtbase_de.qm"));
    // With a "qt.conf" beside the program Qt takes its paths from there, so the plug-ins have to
    // be named again. The translations are led to a folder that does not exist, which leaves the
    // copy beside the program as the only source.
    writeFile(folder + "qt.conf", ("[Paths]\nPlugins=" + QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                   "\nTranslations=" + root + "nowhere\n")
                                      .toUtf8());
    QTranslator german;
    ASSERT_TRUE(german.load("qtbase_de", qtTranslations));
    const QString title = german.translate("QColorDialog", "Select Color");
    // translate() returns an empty text for one it does not know, and the comparison of titles
    // below would then prove nothing.
    ASSERT_FALSE(title.isEmpty());
    settings::setString("", "locale", "de");

    // Not start(), which waits for the English name of the mod.
    Program& program = launch();
    desktop->awaitText("modList", "Küstenexpress");
    desktop->press("ctrl+p");
    desktop->activate("colorModUpToDate");

    await("the colour requester in German", [&] { return desktop->title() == title; });
    desktop->press("Escape");
    // The second Escape is meant for the settings dialog. Sent before that is active again, it
    // could still go to the colour requester.
    desktop->awaitControl("colorModUpToDate");
    desktop->press("Escape");
    close(program);
}

TEST_F(Journey, LosingTheDisplayEndsTheProgramWithItsLibrarySaved)
{
    installSample();
    Program& program = start();

    desktop->endDisplay();

    // A positive code means that the program has ended by itself; a signal would give a negative
    // one.
    EXPECT_GT(program.awaitExitCode(), 0);
    EXPECT_FALSE(files::exists(dataFolder + "crash"));
    EXPECT_EQ(cached("ferrin_coastal_express_1")["version"].toString(), "1.2");
}

TEST_F(Journey, ALogoutAClosedTerminalOrCtrlCEndTheProgramAsClosingTheWindowDoes)
{
    installSample();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // The values differ in each round, so none can pass by what an earlier one has stored.
        // SIGTERM is 15 and gives a width of 181 and a height of 715, SIGHUP is 1 and gives 167
        // and 701.
        settings::setInteger("columns", "1", 166 + signal);
        Program& program = start();
        const QString window = desktop->activeWindow();
        desktop->ask({"xdotool", "windowsize", window, "1000", QString::number(700 + signal)});
        await("the new size", [&] { return desktop->geometry(window).height() == 700 + signal; });
        // The width is wiped and the cache removed while the program runs, so whatever is found
        // afterwards must have been written on its way out.
        settings::setInteger("columns", "1", 0);
        files::remove(sample->gameFolder() + "QORDA/mods.json");

        ::kill(static_cast<pid_t>(program.id()), signal);

        EXPECT_EQ(program.awaitExitCode(), 0);
        EXPECT_TRUE(log().endsWith("Goodbye!\r\n"));
        EXPECT_EQ(settings::getInteger("window", "height"), 700 + signal);
        EXPECT_EQ(settings::getInteger("columns", "1"), 166 + signal);
        EXPECT_EQ(cached("ferrin_coastal_express_1")["version"].toString(), "1.2");
    }
}

TEST_F(Journey, AFaultIsShownAndItsReportOpened)
{
    installSample();
    Program& program = start();

    ::kill(static_cast<pid_t>(program.id()), SIGSEGV);

    // Positive although a signal caused it: the program catches the fault, writes its report and
    // then ends with a code of its own.
    EXPECT_GT(program.awaitExitCode(), 0);
    const Tree reports = readTree(dataFolder + "crash");
    ASSERT_THAT(reports, SizeIs(1));
    // Signal 11 is SIGSEGV on Linux. The texts after it come from the log, which the report
    // includes.
    EXPECT_TRUE(
        holdsInOrder(reports.first(), {"Error #11 ", "locale::init()", "init() -  complete", "[/code]"}));
    // The program has ended by now, so this message belongs to another process, whose number is
    // read below before Return closes it.
    desktop->awaitText(messageText, "Invalid memory access\n\ncreated " + reports.firstKey());
    EXPECT_EQ(desktop->title(), "ERROR");
    // The report may be opened only after the player has answered the message.
    EXPECT_THAT(desktop->openedFiles(), IsEmpty());

    const qint64 notice = desktop->activeProcess();
    desktop->press("Return");
    Program::awaitExitCodeOf(notice);
    await("the report to be opened", [&] { return !desktop->openedFiles().isEmpty(); });
    // The opener notes a URL, so it is turned into a path first. The canonical form of the
    // expected path holds no links and no relative parts.
    EXPECT_EQ(QUrl(desktop->openedFiles().first()).toLocalFile(),
              QFileInfo("crash/" + reports.firstKey()).canonicalFilePath());
    EXPECT_TRUE(log().contains("init() -  complete")) << "The notice leaves the log alone.";
}

} // namespace
} // namespace qorda::test
