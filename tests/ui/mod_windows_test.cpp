/*
 * Drives the settings window and the information window of a mod through their controls and
 * compares what they show with what lands in the mod's settings.lua. A test adds its mods to the
 * sample first, then calls start(), and opens the windows from the main list with settingsOf or
 * informationOn. Controls are found by object names that contain the setting's name, so inRow
 * finds them by position where that name is translated or shared. Saving, reopening and reading
 * the file back then show whether edits survive, and the later tests feed in hostile, huge or
 * crowded mods.
 */
#include "foundation/files.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "support/pictures.h"
#include "support/web_server.h"
#include "ui/fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>

namespace qorda::test {
namespace {

// Folder name of the sample mod that the list shows as "Timetable Tuner": windows are opened by
// the shown name, files are reached by this one.
const QString tuner = "marlow_timetable_tuner_2";

class ModWindows : public WindowTest {
protected:
    static Tree script(const QString& infoLua, const QString& settingsLua)
    {
        // Both texts go in with a single arg call, which fills the places in one pass. A percent
        // sign with a digit inside infoLua is therefore not taken for a place to fill.
        const QString text = "function data() return { info = { %1 }, settings = { %2 } } end";
        return {{"mod.lua", text.arg(infoLua, settingsLua).toUtf8()}};
    }

    // Leaves the mod selected in the main list, which a later click on a button such as
    // modUninstall then acts on.
    Window settingsOf(const QString& name) const
    {
        modList().select({name});
        window.click("modSettings");
        return Window::named("modSettings");
    }

    // Opens the window by a double click on the row, without the modInformation button.
    Window informationOn(const QString& name) const
    {
        modList().doubleClick(name);
        return Window::named("modInfo");
    }

    /// The name of the control of the setting in that row, whatever the language calls the setting.
    static QString inRow(const Window& dialog, qsizetype row, const QString& kind = "value-")
    {
        // Rows count from zero in the order of the object tree. The pattern is anchored, so a name
        // that merely contains the kind further on does not shift the count, and at() needs a row
        // that exists.
        return dialog->findChildren<QWidget*>(QRegularExpression('^' + kind)).at(row)->objectName();
    }

    // Appends the file name as it is, so folderOf has to return a path that ends with a slash.
    QString settingsFile(const QString& id) const { return folderOf(id) + "settings.lua"; }
};

TEST_F(ModWindows, SaveEveryTypeOfSettingAndShowItAgain)
{
    start();
    Window dialog = settingsOf("Timetable Tuner");
    EXPECT_EQ(dialog->windowTitle(), "Mod Settings: Timetable Tuner");
    // The names are taken once and used again for the reopened window, so the same setting must
    // get the same object name each time.
    const QString spacing = inRow(dialog, 0);
    const QString stop = inRow(dialog, 1);
    const QString prefix = inRow(dialog, 2);
    const QString interval = inRow(dialog, 3);
    const QString carriers = inRow(dialog, 4);
    // Captures dialog by reference: after dialog is assigned the reopened window, the same lambda
    // reads that one. The selected carriers come last because their number varies.
    const auto shown = [&] {
        return QStringList{dialog.get<QCheckBox>(spacing).isChecked() ? "on" : "off", dialog.text(stop),
                           dialog.text(prefix), dialog.text(interval)} +
               dialog.list(carriers).selected();
    };
    const QStringList defaults = shown();
    // The expected interval is whatever the second choice reads, so its wording does not matter
    // here. Trains and Trams are both from the one list of carriers.
    EXPECT_THAT(defaults, ElementsAre("on", "90", "Line", dialog.choices(interval).at(1), "Trains", "Trams"));
    EXPECT_FALSE(dialog.picture(inRow(dialog, 0, "image-")).isNull());

    dialog.click(spacing);
    dialog.click(stop);
    // The cursor has to be at the end before typing: type without a name goes to the focused
    // field, and ".5" behind "90" makes 90.5.
    dialog.press(Qt::Key_End);
    dialog.type(".5");
    // With a name, type replaces the old text "Line". The quotes and the backslash are there to be
    // escaped in the file.
    dialog.type(prefix, R"(Ü "a\b")");
    dialog.choose(interval, "20");
    // A selection in this list toggles. From Trains and Trams, the first call drops Trains and the
    // second adds Ships, which leaves Trams and Ships, saved as "tram" and "water".
    dialog.list(carriers).select({"Trains"});
    dialog.list(carriers).select({"Ships"});
    const QStringList edited = shown();
    dialog.click("save");

    EXPECT_FALSE(dialog.isOpen());
    // Compares the file byte for byte: CRLF line ends, escaped quotes and backslashes, and a table
    // even for the single choice of interval.
    EXPECT_EQ(readFile(settingsFile(tuner)), "return {\r\n"
                                             "  even_spacing = false,\r\n"
                                             "  longest_stop = 90.5,\r\n"
                                             "  line_prefix = \"Ü \\\"a\\\\b\\\"\",\r\n"
                                             "  interval = {20},\r\n"
                                             "  carriers = {\"tram\", \"water\", },\r\n"
                                             "}\r\n");
    dialog = settingsOf("Timetable Tuner");
    EXPECT_EQ(shown(), edited);

    // The default buttons change the controls but not the file. Escape then drops that change, so
    // the window opened next shows the saved edits again.
    for (int row = 0; row < 5; ++row)
        dialog.click(inRow(dialog, row, "default-"));
    EXPECT_EQ(shown(), defaults);
    dialog.press(Qt::Key_Escape);
    EXPECT_FALSE(dialog.isOpen());
    dialog = settingsOf("Timetable Tuner");
    EXPECT_EQ(shown(), edited);
}

TEST_F(ModWindows, KeepANumberInItsRangeOnceItHasBeenTyped)
{
    // The default of n lies above its maximum on purpose: 50 with a range of 0 to 10 has to show
    // as 10 when the window opens.
    addToSample("ada_dial_1", script("name = 'Dial'",
                                     "n = { order = 1, type = 'number', name = 'N', min = 0, max = 10, "
                                     "default = 50 },"
                                     "m = { order = 2, type = 'number', name = 'M', min = 10, max = 100 }"));
    start();
    const Window dialog = settingsOf("Dial");
    EXPECT_EQ(dialog.text("value-N"), "10");

    // On the way to 45 the field holds 4, below the minimum of 10. Applying the range at each key
    // would turn that into 10 and spoil the input.
    dialog.type("value-M", "45");
    EXPECT_EQ(dialog.text("value-M"), "45");
    dialog.type("value-N", "12");
    EXPECT_EQ(dialog.text("value-N"), "12");
    // Return ends the input and applies the range, so 12 becomes 10. It must not trigger the save
    // button, which the check for a missing settings file confirms further down.
    dialog.press(Qt::Key_Return);
    EXPECT_EQ(dialog.text("value-N"), "10");
    dialog.type("value-M", "4");
    // Moving the focus to another field ends the input as well: the 4 left in M rises to the
    // minimum of 10.
    dialog.click("value-N");
    EXPECT_EQ(dialog.text("value-M"), "10");
    // A trailing zero stays while the number is being typed, as removing it would disturb the
    // typing; Return then shortens 5.50 to 5.5.
    dialog.type("value-N", "5.50");
    EXPECT_EQ(dialog.text("value-N"), "5.50");
    dialog.press(Qt::Key_Return);
    EXPECT_EQ(dialog.text("value-N"), "5.5");
    EXPECT_FALSE(files::exists(settingsFile("ada_dial_1")));

    // The default button shows the mod's own 50 unchanged, and the range is applied on saving, so
    // the file gets 10.
    dialog.click("default-N");
    EXPECT_EQ(dialog.text("value-N"), "50");
    dialog.click("save");
    EXPECT_TRUE(readFile(settingsFile("ada_dial_1")).contains("n = 10,"));
}

TEST_F(ModWindows, KeepNamesakesApartAndAnUntouchedTextAsItWas)
{
    // Three settings share one name, so a lookup by that name could not tell their controls apart.
    // The raw string passes \n on to Lua, which makes it a real line feed in the third default.
    addToSample("ada_twins_1", script("name = 'Twins'", R"(
        a = { order = 1, type = 'string', name = 'Same', default = 'one' },
        b = { order = 2, type = 'string', name = 'Same', default = 'two' },
        c = { order = 3, type = 'string', name = 'Same', default = 'line\nfeed' })"));
    start();
    const Window dialog = settingsOf("Twins");

    dialog.type(inRow(dialog, 0), "first");
    dialog.type(inRow(dialog, 1), "second");
    // Resets the second text alone: "first" has to stay in the row above, although both settings
    // have the same name.
    dialog.click(inRow(dialog, 1, "default-"));
    dialog.click("save");

    // The third text was never touched, so its line feed must come back as \n and not be lost to
    // the field that showed it.
    EXPECT_EQ(readFile(settingsFile("ada_twins_1")),
              "return {\r\n  a = \"first\",\r\n  b = \"two\",\r\n  c = \"line\\nfeed\",\r\n}\r\n");
}

TEST_F(ModWindows, StayOpenWithTheEditsWhenTheSettingsCannotBeWritten)
{
    start();
    const Window dialog = settingsOf("Timetable Tuner");
    dialog.type(inRow(dialog, 2), "Edited");
    // Creating a file below settings.lua turns that path into a folder, so writing a file of that
    // name fails.
    writeFile(settingsFile(tuner) + "/in the way", "");

    dialog.click("save");
    EXPECT_THAT(message(),
                Contains("Could not write '" + QDir::toNativeSeparators(settingsFile(tuner)) + "'"));
    answer("OK");

    // Clears the folder out of the way, so the second click saves from the same window. That the
    // file then contains "Edited" shows that the failure did not cost the edit.
    files::remove(settingsFile(tuner));
    dialog.click("save");
    EXPECT_TRUE(readFile(settingsFile(tuner)).contains("Edited"));
}

TEST_F(ModWindows, OutliveTheirModWithoutBringingItsFolderBack)
{
    start();
    // Both windows are opened before the mod is uninstalled, so they hold on to a mod that is gone
    // when their buttons are used.
    const Window information = informationOn("Timetable Tuner");
    const Window dialog = settingsOf("Timetable Tuner");
    window.click("modUninstall");
    answer("Yes");
    // The uninstall runs as a job, and the main window's button is checked after it has ended.
    finishJobs();
    EXPECT_FALSE(window.isEnabled("modSettings"));

    // Saving now ends in a message that has to be answered, and the window stays open until it is
    // cancelled.
    dialog.click("save");
    answer("OK");
    dialog.click("cancel");
    // The information window still leads to the settings and closes itself in doing so. Opening
    // settings must not create the mod's folder either.
    information.click("modSettings");

    EXPECT_FALSE(information.isOpen());
    EXPECT_EQ(Window::named("modSettings").text("name"), "Timetable Tuner");
    EXPECT_FALSE(files::exists(folderOf(tuner)));
}

TEST_F(ModWindows, StayWithTheGameFolderThatTheyWereOpenedFor)
{
    // The same mod id now exists for both game folders, so a window that looked its mod up by id
    // after the switch would reach the wrong copy.
    addMod(tuner, readTree(folderOf(tuner)));
    start();
    const Window information = informationOn("Timetable Tuner");
    // Switches the game folder while the information window is open; the clicks that follow must
    // still go to the folder it was opened for.
    main::gameDirectory.set(game);

    information.click("folder");
    information.click("modSettings");
    Window::named("modSettings").click("save");

    EXPECT_THAT(opened.all(), ElementsAre(folderOf(tuner)));
    EXPECT_TRUE(files::exists(settingsFile(tuner)));
    EXPECT_FALSE(files::exists(game + "mods/" + tuner + "/settings.lua"));
}

TEST_F(ModWindows, ShowAModsDetailsAndOpenItsSources)
{
    start();
    const Window information = informationOn("Timetable Tuner");
    EXPECT_EQ(information.text("name"), "Timetable Tuner (v2.3)");
    EXPECT_EQ(information.text("author-1"), "Nia Okoro");
    EXPECT_EQ(information.text("role-1"), "TESTER");
    EXPECT_EQ(information.text("folder"), tuner);
    EXPECT_EQ(information.text("tags"), "script_mod, tool");
    // The expected size is computed from the folder itself, so the test does not depend on how
    // many bytes the sample has.
    EXPECT_EQ(information.text("size"), misc::printSize(misc::getDirectorySize(folderOf(tuner))));
    information.click("source-doduze");

    const Window second = informationOn("Hilltop Airfield");
    // This mod has no settings to offer, so the button is disabled here as well as in the main
    // window.
    EXPECT_FALSE(second.isEnabled("modSettings"));
    second.click("source-workshop");
    // Escape must close the second information window and leave the first one open.
    second.press(Qt::Key_Escape);

    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(information.isOpen());
    EXPECT_THAT(opened.all(), ElementsAre("https://community.velmora.example/filebase/index.php/Entry/1102/",
                                          "http://steamcommunity.com/sharedfiles/filedetails/?id=70412"));
}

TEST_F(ModWindows, GiveALateAvatarOnlyToAWindowThatIsStillOpen)
{
    WebServer server;
    // The server keeps its answers until release(), which lets the test close a window while its
    // picture is still under way.
    server.serveHeldBack("/repository/avatar/", misc::encodeTGA(filled(120, 60)));
    deploy("homeServer", server.url());
    addToSample("ada_solo_1", modFiles("Solo", 0, "authors = { { name = 'Ada', vlnetId = 7 } }"));
    start();

    const Window closed = informationOn("Solo");
    // Waits for the request to arrive; otherwise the window might close before it has asked, and
    // no late answer would exist.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("/repository/avatar/").empty(); }));
    closed.close();
    EXPECT_FALSE(closed.isOpen());
    const Window open = informationOn("Solo");
    // A square placeholder of 60 by 60 stands in until the avatar arrives. The avatar is 120 by
    // 60, so its size after scaling tells the two apart.
    EXPECT_EQ(open.picture("image-0").size(), QSize(60, 60));

    server.release();
    // Scaled to fit 60 by 60 with its proportions kept, 120 by 60 becomes 60 by 30.
    EXPECT_TRUE(waitUntil([&] { return open.picture("image-0").size() == QSize(60, 30); }));
}

TEST_F(ModWindows, ShowMarkupAndAmpersandsAsTheCharactersThatTheyAre)
{
    // Puts markup into each text that the windows take from the mod, and an ampersand, which Qt
    // would otherwise read as the mark of a shortcut key in a check box.
    addToSample("stranger_odd_1",
                script("name = '<h1>Odd', description = '<img src=x>', tags = { '<i>' }, "
                       "authors = { { name = '<u>Ada', role = '<s>' } }",
                       R"(a = { type = 'boolean', name = 'R&D <b>', description = '<b>tip</b>' },
                        b = { type = 'string', name = '<i>B' })"));
    start();
    const Window information = informationOn("Odd");
    EXPECT_EQ(information.text("description"), "<img src=x>");

    const Window dialog = settingsOf("Odd");
    EXPECT_EQ(dialog.text("value-R&D <b>"), "R&D <b>");
    // Qt guesses whether a tool tip is rich text, so the description has to be escaped in it.
    // Unescaped, "<b>tip</b>" would come out of this conversion as "tip".
    EXPECT_EQ(QTextDocumentFragment::fromHtml(dialog.get("value-R&D <b>").toolTip()).toPlainText(),
              "<b>tip</b>");

    // A label left at Qt's default format guesses from its text whether it is markup, so each
    // label with text must be set to plain text.
    for (const QLabel* label : window->findChildren<QLabel*>())
        EXPECT_TRUE(label->text().isEmpty() || label->textFormat() == Qt::PlainText)
            << label->text().toStdString();
}

TEST_F(ModWindows, FitTheScreenHoweverMuchAModHasToShow)
{
    // The text has no spaces, so wrapping at words cannot make it narrower.
    const QString longText(300, u'W');
    QString authors;
    QString settings;
    for (int number = 0; number < 40; ++number) {
        authors += QString("{ name = '%1', role = '%1' },").arg(longText);
        // The first arg fills both places of %1 with the number, the second fills %2. The number
        // keeps keys and names distinct.
        settings += QString("s%1 = { type = 'string', name = '%1 %2' },").arg(number).arg(longText);
    }
    addToSample("ada_giant_1",
                script(QString("name = 'Giant %1', tags = { '%1' }, authors = { %2 }").arg(longText, authors),
                       settings));
    start();

    // The elements are evaluated from left to right, so both windows are open when the loop starts
    // and the settings window is still there to be saved after it.
    for (const Window& shown : {informationOn("Giant"), settingsOf("Giant")}) {
        const QSize screen = shown->screen()->availableSize();
        EXPECT_LE(shown->width(), screen.width());
        EXPECT_LE(shown->height(), screen.height());
    }
    Window::named("modSettings").click("save");
    // None of the 40 texts has a default, so each is saved as an empty string. The count shows
    // that none was dropped for lack of room.
    EXPECT_EQ(readFile(settingsFile("ada_giant_1")).count("= \"\""), 40);
}

/// Settings of `mod.lua`, in this order: `booleans` check boxes, then a list for each number of choices.
/// Every fifth of the check boxes is a text, a number or a single choice instead, when `mixed`.
QString manySettings(int booleans, const QList<int>& lists, bool mixed = false)
{
    const QStringList others = {
        "type = 'string'", "type = 'number', min = 1, max = 9",
        "type = 'table', multiSelect = false, values = { { text = 'one', value = 1 } }"};
    QString settings;
    int order = 0;
    for (int number = 0; number < booleans; ++number) {
        // Numbers 4, 9 and 14 get a text, a number and a single choice, and 19 starts again with
        // the text, since 19 / 5 % 3 is 0.
        const QString type =
            mixed && number % 5 == 4 ? others[number / 5 % others.size()] : "type = 'boolean'";
        // The order counts from 1 and also serves as key and name, so each setting is unique.
        settings += QString("s%1 = { order = %1, %2, name = 'Setting %1' },").arg(++order).arg(type);
    }
    for (const int count : lists) {
        QString values;
        for (int choice = 1; choice <= count; ++choice)
            values += QString("{ text = 'Choice %1', value = %1 },").arg(choice);
        // The lists carry on with the same count: after 30 check boxes the first one is "List 31".
        settings += QString("s%1 = { order = %1, type = 'table', name = 'List %1', values = { %2 } },")
                        .arg(++order)
                        .arg(values);
    }
    return settings;
}

TEST_F(ModWindows, ShowEveryChoiceOfEveryListAtAnyHeight)
{
    // The lists lie above, at and below the six rows that the check further down expects to see
    // without scrolling.
    addToSample("ada_switches_1", script("name = 'Switches'", manySettings(30, {9, 6, 4})));
    addToSample("ada_mixed_1", script("name = 'Mixed'", manySettings(37, {9, 2, 6, 3, 7, 1}, true)));
    start();

    for (const QString name : {"Switches", "Mixed"}) {
        SCOPED_TRACE(name.toStdString());
        const Window dialog = settingsOf(name);
        // A list widget is a scroll area too, but not a QScrollArea, so this finds the area around
        // the settings.
        auto& area = *dialog->findChild<QScrollArea*>();
        const auto expectAllWhole = [&] {
            const QGridLayout& grid = *area.widget()->findChild<QGridLayout*>();
            for (int one = 0; one < grid.count(); ++one) {
                // Compares each pair once. Widgets of one grid share a parent, so their geometries
                // can be compared directly; this needs a widget in each grid item.
                for (int other = one + 1; other < grid.count(); ++other) {
                    const QWidget& first = *grid.itemAt(one)->widget();
                    const QWidget& second = *grid.itemAt(other)->widget();
                    EXPECT_FALSE(first.geometry().intersects(second.geometry()))
                        << first.objectName().toStdString() << " and " << second.objectName().toStdString();
                }
            }
            for (QListWidget* list : dialog->findChildren<QListWidget*>()) {
                // Shorter lists must show all their rows, longer ones at least six. With the list
                // scrolled to the top, a last row that is whole means that those above it are too.
                const int shown = std::min(list->count(), 6);
                list->scrollToTop();
                EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(shown - 1))))
                    << list->objectName().toStdString();
                // Each choice turns over where the player sees it, once the window is scrolled to it.
                const QStringList before = List(*list).selected();
                for (int choice = 0; choice < list->count(); ++choice) {
                    // Two scrolls are needed: the list brings the choice into its own view, then
                    // the outer area brings that spot into the window. The position is mapped
                    // after the first scroll, which moves it.
                    list->scrollToItem(list->item(choice));
                    const QPoint middle = list->visualItemRect(list->item(choice)).center();
                    const QPoint place = list->viewport()->mapTo(area.widget(), middle);
                    area.ensureVisible(place.x(), place.y());
                    List(*list).click(list->model()->index(choice, 0));
                }
                // One click per choice must have turned each over, and a click on the wrong row
                // would show up here. The state before is read anew on each pass, since the
                // earlier passes leave theirs behind.
                for (int choice = 0; choice < list->count(); ++choice)
                    EXPECT_NE(list->item(choice)->isSelected(), before.contains(list->item(choice)->text()))
                        << list->objectName().toStdString() << ' ' << choice;
            }
        };

        // Makes sure that the first two passes really test a window that has to scroll.
        ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
        expectAllWhole();
        dialog->resize(dialog->minimumSize());
        settle();
        expectAllWhole();
        // Adding the full height of the contents leaves nothing to scroll, which covers the
        // opposite case.
        dialog->resize(dialog->width(), dialog->height() + area.widget()->height());
        settle();
        ASSERT_EQ(area.verticalScrollBar()->maximum(), 0);
        expectAllWhole();
        dialog.close();
    }
}

TEST_F(ModWindows, ShowOnlyPartOfAnAbsurdModYetSaveAllItsSettings)
{
    // Builds one list of 10000 choices and 4999 texts, with a million letters in name and
    // description. The last key already has a saved value, far behind what the window shows.
    addToSample("stranger_flood_1", {{"mod.lua", R"(function data()
        local long, choices = ('a'):rep(1000000), {}
        for i = 1, 10000 do choices[i] = { text = 't', value = i % 2 } end
        local settings = { { type = 'table', name = 'List', values = choices, default = { 1 } } }
        for i = 2, 5000 do settings[i] = { type = 'string', name = 'Text' } end
        return { info = { name = 'Flood ' .. long, description = long }, settings = settings }
    end)"},
                                     {"settings.lua", "return { [5000] = 'kept' }"}});
    start();
    // The limits apply to what is shown and logged: neither the list, the window nor the log may
    // carry the full text.
    EXPECT_LT(modList().cells("Flood").first().size(), 10'000);
    EXPECT_LT(informationOn("Flood").text("description").size(), 100'000);
    EXPECT_FALSE(logged(QString(100'000, u'a')));

    const Window dialog = settingsOf("Flood");
    EXPECT_LT(dialog->findChildren<QLabel*>().size(), 1000);
    dialog.click("save");
    const QByteArray saved = readFile(settingsFile("stranger_flood_1"));
    // Half of the 10000 choices have the value 1, which is the default, so it is saved 5000 times.
    EXPECT_EQ(saved.count("1, "), 5000);
    // The value of a setting beyond the shown part must be written back, not replaced by an empty
    // text.
    EXPECT_TRUE(saved.contains(R"(["5000"] = "kept")"));
}

} // namespace
} // namespace qorda::test
