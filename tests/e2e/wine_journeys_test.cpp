// The journeys of the Windows program, which Wine runs on the display of the test. QORDA_WINDOWS_FOLDER names
// the portable folder and QORDA_WINDOWS_PLUGINS the folder of the screen reader built for Windows; WINEPREFIX
// is the prefix, which each journey borrows in turn.

#include "e2e/journey.h"
#include "foundation/files.h"
#include "foundation/module_settings.h"

#include <QDir>

#include <thread>

namespace qorda::test {
namespace {

using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::SizeIs;

const QString installed = "mods::doInstall() - finished";
const QString messageText = "qt_msgbox_label";

/// How a program under Wine names a path of Linux.
QString windowsPath(const QString& path)
{
    return "Z:" + QString(path).replace('/', '\\');
}

testing::AssertionResult holdsInOrder(const QString& log, const QStringList& texts)
{
    for (qsizetype position = 0; const QString& text : texts) {
        position = log.indexOf(text, position);
        if (position < 0)
            return testing::AssertionFailure() << "missing or too early: " << text.toStdString();
    }
    return testing::AssertionSuccess();
}

class WineJourney : public Journey {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QORDA_WINDOWS_FOLDER") || prefix.isEmpty())
            GTEST_SKIP() << "No Windows build to run: QORDA_WINDOWS_FOLDER and WINEPREFIX name none";
        Journey::SetUp();
        // A server of the prefix that has outlived its clients would make the sockets in another network.
        endWine();
        runner = {"wine"};
        executable = folder + "qorda.exe";
        for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH"}) {
            if (qEnvironmentVariableIsSet(name))
                desktop->setVariable(name, qEnvironmentVariable(name));
        }
        // Wine keeps Qt's variables of Linux from Windows programs, unless their names are marked.
        desktop->setVariable("WINEQT_PLUGIN_PATH", windowsPath(tests + "tests/e2e/plugins"));
        desktop->setVariable("WINEQT_QPA_GENERIC_PLUGINS", "screen_reader");
        lendProfile();
    }

    void TearDown() override
    {
        Journey::TearDown();
        if (!desktop)
            return;
        endWine();
        for (const char* name : {".qorda", "Temp"})
            QFile::remove(profile + name);
    }

    /// Ends the prefix's programs and its server, which would otherwise live on for a while.
    void endWine()
    {
        wine({"wineserver", "--kill"});
        wine({"wineserver", "--wait"});
    }

    /// The user's folders in the prefix that Wine gives the program lead to those of the test.
    void lendProfile() const
    {
        ASSERT_FALSE(profile.isEmpty());
        for (const auto& [name, target] :
             {std::pair(".qorda", dataFolder), std::pair("Temp", root + "tmp")}) {
            files::remove(profile + name);
            ASSERT_TRUE(QFile::link(target, profile + name));
        }
    }

    /// Runs one of Wine's own tools in the prefix, on the desktop, and returns its exit code.
    int wine(const QStringList& command) { return desktop->start(command).awaitExitCode(); }

    void registerGame(const QString& gameFolder)
    {
        ASSERT_EQ(wine({"wine", "reg", "add",
                        R"(HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Steam App 0)", "/v",
                        "InstallLocation", "/d", windowsPath(gameFolder), "/f"}),
                  0);
    }

    /// The sample with the game folder that the program under Wine knows it by.
    void installSampleForWindows()
    {
        installSample(sample::GamePath::unknown);
        settings::setString("", "path", windowsPath(sample->gameFolder()));
    }

    /// At a place of the window's inside, once the window has the keyboard.
    void clickInTheActiveWindow(int left, int top) const
    {
        desktop->awaitKeyboard();
        desktop->ask({"xdotool", "getwindowfocus", "mousemove", "--window", "%1", QString::number(left),
                      QString::number(top), "click", "1"});
    }

    QString registeredCommand() const
    {
        return run("env", {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "wine", "reg", "query",
                           R"(HKCU\Software\Classes\qorda\shell\open\command)", "/ve"});
    }

    /// Windows finds a protocol among the user's classes before the machine's, but Wine's shell looks only
    /// among the machine's: there the user's registration is copied whole, as Windows would see it.
    void showTheUsersProtocolToWinesShell()
    {
        ASSERT_EQ(wine({"wine", "reg", "query", R"(HKCU\Software\Classes\qorda)", "/v", "URL Protocol"}), 0);
        ASSERT_EQ(wine({"wine", "reg", "copy", R"(HKCU\Software\Classes\qorda)",
                        R"(HKLM\Software\Classes\qorda)", "/s", "/f"}),
                  0);
    }

    const QString folder = QDir(qEnvironmentVariable("QORDA_WINDOWS_FOLDER")).absolutePath() + '/';
    const QString tests = QDir(qEnvironmentVariable("QORDA_WINDOWS_TESTS")).absolutePath() + '/';
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    /// The user's profile in the prefix, which Wine names after the user of Linux.
    const QString profile = [this] {
        QStringList users = QDir(prefix + "/drive_c/users").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        users.removeAll("Public");
        return users.size() == 1 ? prefix + "/drive_c/users/" + users.first() + '/' : QString();
    }();
};

TEST_F(WineJourney, AFirstStartFindsTheGameInTheRegistryAndListsItsMods)
{
    installSample(sample::GamePath::unknown);
    registerGame(sample->gameFolder());
    Program& program = launch();

    desktop->awaitText("installationPath", windowsPath(sample->gameFolder()).chopped(1));
    desktop->activate("save");

    desktop->awaitText("modList", "Coastal Express");
    EXPECT_THAT(desktop->texts("modList"), SizeIs(10));
    EXPECT_THAT(desktop->texts("modList"), IsSupersetOf({"Grünwälder Bergbahn", "Hilltop Airfield"}));
    EXPECT_EQ(desktop->title(), "QORDA for Windows");
    desktop->awaitText("progressRepoText", "Repositories loaded");
    close(program);
    EXPECT_EQ(settings::getString("", "path"), windowsPath(sample->gameFolder()));
    EXPECT_TRUE(files::hasContent(dataFolder + "7z/7z.exe"));
}

TEST_F(WineJourney, ALinkFromASecondStartIsInstalledByTheFirst)
{
    installSampleForWindows();
    Program& program = start();

    startAgain({"qorda://download/doduze/1104"});

    desktop->awaitText("modList", "Valley Bus");
    EXPECT_TRUE(holdsInOrder(log(), {"handleParameter() - -show", "handleParameter() - qorda://download/"}));
    EXPECT_TRUE(files::hasContent(modFolder("okoro_valley_bus_1") + "res/vehicles/valley_bus.lua"));
    close(program);
    EXPECT_EQ(cached("okoro_valley_bus_1")["aux"].toObject()["installSource"].toString(), "doduze/1104/1");
}

TEST_F(WineJourney, AnUpdateLeavesABackupThatBringsTheOldVersionBack)
{
    installSampleForWindows();
    const QString id = "ferrin_coastal_express_1";
    const Tree oldVersion = readTree(modFolder(id));
    Program& program = start();

    desktop->activate("modUpdateAll");
    awaitLog(installed);
    EXPECT_NE(readFile(modFolder(id) + "mod.lua"), oldVersion["mod.lua"]);
    EXPECT_EQ(readFile(modFolder(id) + "settings.lua"), oldVersion["settings.lua"]);

    desktop->focus("qt_tabwidget_tabbar");
    desktop->press("Right");
    desktop->press("Right");
    desktop->awaitText("backupTree", "Coastal Express v1.2");
    EXPECT_THAT(desktop->texts("backupTree"), SizeIs(1));
    desktop->activate("backupCheck");
    desktop->activate("backupRestore");
    awaitLog(installed, 2);

    close(program);
    EXPECT_EQ(readTree(modFolder(id)), oldVersion);
    EXPECT_EQ(cached(id)["version"].toString(), "1.2");
}

TEST_F(WineJourney, TheNextStartTakesUpTheLibraryFromTheCache)
{
    installSampleForWindows();
    Program& first = start();
    const QStringList listed = desktop->texts("modList");
    close(first);

    Program& second = start();

    EXPECT_EQ(desktop->texts("modList"), listed);
    close(second);
    EXPECT_TRUE(log().contains("loaded 13 mods from mods.json"));
    // Not even the broken mod is run again: its scripts have not changed.
    EXPECT_THAT(log().split('\n').filter("lua::parseModLua() - read"), IsEmpty());
}

TEST_F(WineJourney, TheShellOfWineHandsALinkToTheRegisteredProgram)
{
    installSampleForWindows();
    Program& program = start();
    EXPECT_TRUE(registeredCommand().contains('"' + windowsPath(executable) + R"(" "%1")"));
    showTheUsersProtocolToWinesShell();

    EXPECT_EQ(wine({"wine", "start", "qorda://download/doduze/1106"}), 0);

    desktop->awaitText("modList", "Leuchtturm Möwenhöft");
    close(program);
    EXPECT_EQ(wine({"wine", "reg", "delete", R"(HKLM\Software\Classes\qorda)", "/f"}), 0);
}

/// Opens each window in each of the built-in languages. Where QORDA_SCREENSHOTS names a folder, each is kept
/// there as a picture, to be looked at.
TEST_F(WineJourney, EveryWindowOpensInEachLanguage)
{
    installSampleForWindows();
    const QString shots = qEnvironmentVariable("QORDA_SCREENSHOTS");
    for (const auto& [language, firstMod] :
         {std::pair("en", "Coastal Express"), std::pair("de", "Küstenexpress")}) {
        SCOPED_TRACE(language);
        settings::setString("", "locale", language);
        const auto look = [&](const QString& name, const QString& control) {
            desktop->awaitControl(control);
            desktop->awaitKeyboard();
            if (!shots.isEmpty())
                // Under Wine the program knows its windows by other numbers than the display does.
                desktop->ask({"import", "-window", desktop->ask({"xdotool", "getwindowfocus"}).trimmed(),
                              shots + '/' + language + '-' + name + ".png"});
        };
        // Alt is held until the window has gone, as a player holds it. Under Wine a release of Alt that comes
        // while the closing window still has the display's keyboard is lost with that window, and the program
        // then takes Alt as held: the next Tab comes as Alt+Tab and moves nothing.
        const auto closeWindow = [&](const QString& control) {
            desktop->awaitKeyboard();
            desktop->ask({"xdotool", "keydown", "alt", "key", "F4"});
            await("the window to close",
                  [&] { return !desktop->screen()["controls"].toObject().contains(control); });
            desktop->awaitKeyboard();
            desktop->ask({"xdotool", "keyup", "alt"});
        };
        Program& program = launch();
        desktop->awaitText("modList", firstMod);
        awaitLog("finished loading repositories");

        desktop->focus("modFilterString");
        desktop->awaitKeyboard();
        // Wine takes no letter from xdotool that the keyboard's map lacks, such as "ü".
        desktop->ask({"xdotool", "type", "xpress"});
        await("one mod in the list", [&] { return desktop->texts("modList").size() == 1; });
        // Keys do not select a row of the list under Wine; a click on the first row does.
        clickInTheActiveWindow(60, 99);
        // The mod's buttons are only reached by Tab once the selection has turned them on.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        look("modifications", "modList");

        desktop->activate("modInformation");
        look("mod-information", "description");
        closeWindow("description");
        desktop->activate("modSettings");
        look("mod-settings", "settings");
        closeWindow("settings");

        // A new pack, from the third menu of the menu bar, which lies there in either language.
        clickInTheActiveWindow(165, 11);
        desktop->press("Down");
        desktop->press("Return");
        look("mod-pack", "items");
        closeWindow("items");

        desktop->press("ctrl+p");
        look("settings", "installationPath");
        closeWindow("installationPath");

        // The tabs lie there in either language.
        clickInTheActiveWindow(150, 45);
        await("the repository list", [&] { return !desktop->texts("repoList").isEmpty(); });
        look("online-repositories", "repoList");
        clickInTheActiveWindow(235, 45);
        look("backups", "backupTree");
        close(program);
        files::remove(logFile);
    }
}

TEST_F(WineJourney, AFaultLeavesAWholeReport)
{
    installSampleForWindows();
    Program& program = start();

    ASSERT_EQ(wine({"wine", tests + "remote_fault.exe", "qorda.exe"}), 0);

    desktop->awaitControl(messageText);
    const Tree reports = readTree(dataFolder + "crash");
    ASSERT_THAT(reports, SizeIs(1));
    EXPECT_TRUE(holdsInOrder(reports.first(), {"QORDA v1.0.39 b2410 Win", "Error #3221225477 ", "OS: Windows",
                                               "locale::init()", "init() -  complete", "[/code]"}));
    desktop->awaitText(messageText, "Invalid memory access\n\ncreated " + reports.firstKey());
    EXPECT_EQ(desktop->title(), "ERROR");
    EXPECT_GT(program.awaitExitCode(), 0);
}

} // namespace
} // namespace qorda::test
