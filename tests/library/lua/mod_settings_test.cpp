/*
 * Checks how a mod's settings travel between its declaration, the values edited by the player and
 * the file `settings.lua`. The fixture reads one declaration with all kinds of settings, and the
 * tests open values, save them and open them again through two short helpers. Values are matched
 * to settings by position, so both lists must keep the same order. Further tests cover texts that
 * are not valid UTF-8, a mod whose folder has vanished, and the pictures that a setting may show.
 */
#include "foundation/files.h"
#include "library/lua/api.h"
#include "library/lua/module_modSettings_values.h"
#include "library/lua/scripts.h"
#include "support/pictures.h"

#include <QDir>

#include <limits>

namespace qorda::test {
namespace {

using modSettings::Force;
using modSettings::Value;
using Values = QList<Value>;

// Starts each test with five settings and no stored file.
class ModSettings : public Scripts {
protected:
    // Uses an expectation because GoogleTest's fatal assertions cannot be used in a constructor.
    ModSettings()
    {
        // `order` fixes the positions that the tests rely on: `settings[2]` is the speed and
        // `settings[4]` the single choice. The default speed of 12.50 lies above its maximum of
        // 10, and the single choice has two defaults, so that both cases need a decision.
        EXPECT_TRUE(readData(R"(settings = {
            fast = {order = 1, type = "boolean", name = "Same", default = true},
            label = {order = 2, type = "string", name = "Same", default = "x"},
            speed = {order = 3, type = "number", name = "Speed", default = "12.50", min = 1, max = 10},
            many = {order = 4, type = "table", name = "Many", default = {1, "b"},
                    values = {{text = "A", value = 1}, {text = "B", value = "b"}, {text = "C", value = "\n"}}},
            one = {order = 5, type = "table", name = "One", default = {1, 2}, multiSelect = false,
                   values = {{text = "A", value = 1}, {text = "B", value = 2}, {text = "C", value = math.huge}}}})"));
    }

    // Reads the values anew from the folder, as if the settings were opened again.
    Values reopen() const { return modSettings::initialValues(folder, settings); }
    bool save(const Values& values) const { return modSettings::writeSettingsLua(folder, settings, values); }

    // Refers to the fixture's record, so after another `readData()` it shows the newly read
    // settings.
    QList<mods::modLuaSetting>& settings = record.settings;
    const QString file = folder + "settings.lua";
};

TEST_F(ModSettings, OpenWithTheStoredValuesElseTheDefaults)
{
    // No file exists yet. The speed is brought down to 10, and of the defaults 1 and 2 of the
    // single choice the second one is selected, at index 1.
    EXPECT_EQ(
        reopen(),
        (Values{{.ticked = true}, {.text = "x"}, {.text = "10"}, {.selected = {0, 1}}, {.selected = {1}}}));
    // `label` is missing here and so falls back to its default, while the empty `many` counts as a
    // stored choice of nothing. An unknown value selects nothing, and 7.0 keeps its spelling.
    writeFile(file, "return {fast = false, speed = 7.0, many = {}, one = {'unknown'}}");
    EXPECT_EQ(reopen(), (Values{{}, {.text = "x"}, {.text = "7.0"}, {}, {}}));
}

TEST_F(ModSettings, GoBackToTheirDefaults)
{
    // Stands for what the player has chosen now, and must not influence settings that have a
    // default.
    const Value current{.selected = {2}};
    Values defaults;
    for (const mods::modLuaSetting& setting : settings)
        defaults.append(modSettings::defaultValue(setting, current));
    // Unlike on opening, the speed is not limited here, and the single choice takes the first of
    // its two defaults, at index 0.
    EXPECT_EQ(
        defaults,
        (Values{{.ticked = true}, {.text = "x"}, {.text = "12.5"}, {.selected = {0, 1}}, {.selected = {0}}}));

    // Without a default there is nothing to go back to, so the current choice stays.
    settings[4].tableDefaults.clear();
    EXPECT_EQ(modSettings::defaultValue(settings[4], current), current);
}

TEST_F(ModSettings, KeepANumberInItsRange)
{
    // The range is 1 to 10. While the player types, "5.50" and "1." are left alone, so that he can
    // go on; forced, they become "5.5" and "1". What is out of range or no number is replaced in
    // both cases.
    const std::array<QString, 3> typedShownForced[] = {
        {"12", "10", "10"},  {"5.50", "5.50", "5.5"}, {"1.", "1.", "1"},      {"abc", "1", "1"},
        {"NaN", "10", "10"}, {"1e999", "10", "10"},   {"-Infinity", "1", "1"}};
    for (const auto& [typed, shown, forced] : typedShownForced) {
        EXPECT_EQ(modSettings::validateNumber(settings[2], typed, Force::no), shown);
        EXPECT_EQ(modSettings::validateNumber(settings[2], typed, Force::yes), forced);
    }
}

TEST_F(ModSettings, AreWrittenInTheGamesFormat)
{
    ASSERT_TRUE(save(
        {{.ticked = true}, {.text = R"(ü"\)"}, {.text = "20"}, {.selected = {0, 1}}, {.selected = {1}}}));
    // The speed of 20 is limited on writing too. A multiple choice has a comma after its last
    // value and a single one has not.
    EXPECT_EQ(readFile(file), "return {\r\n  fast = true,\r\n  label = \"ü\\\"\\\\\",\r\n  speed = 10,\r\n"
                              "  many = {1, \"b\", },\r\n  one = {2},\r\n}\r\n");
}

TEST_F(ModSettings, ComeBackAsSavedWhateverTheirKeysAndTexts)
{
    // As keys, these would be a number, a subtraction, a reserved word or running code if they
    // were written without quotes.
    const QString keys[] = {"1", "a-b", "end", "x = error(), y\n", ""};
    for (qsizetype index = 0; index < settings.size(); ++index)
        settings[index].key = keys[index];
    // The digit after the tab matters: a tab written as `\9` would join it to `\91`, which Lua
    // reads as "[". The last options chosen are a line break and infinity.
    Values values = {{}, {.text = "a\r\n\t1\x7F]]"}, {.text = "2.5"}, {.selected = {2}}, {.selected = {2}}};
    ASSERT_TRUE(save(values));
    EXPECT_EQ(reopen(), values);

    // Infinity becomes the largest finite number. Its 14 digits are rounded down, so that reading
    // it back does not overflow.
    settings[2].max = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(save({{}, {}, {.text = "+Infinity"}, {}, {}}));
    values = reopen();
    EXPECT_EQ(values, (Values{{}, {}, {.text = "1.7976931348623e+308"}, {}, {}}));
}

TEST_F(ModSettings, KeepTheBytesOfAScriptThatIsNotInUtf8)
{
    // "Grün" in Windows-1252.
    const QByteArray green = "Gr\xFC"
                             "n";
    ASSERT_TRUE(readData("settings = {colour = {type = 'table', name = 'Colour', multiSelect = false, "
                         "default = {'" +
                         green +
                         "'}, values = {{text = 'Red', value = 'Red'}, "
                         "{text = '" +
                         green + "', value = '" + green + "'}}}}"));
    // The byte FC alone is not valid UTF-8, so the text shown has the replacement character, while
    // the value below keeps the byte as the escape `\252`, its decimal form.
    EXPECT_EQ(settings[0].tableValues[1].text, u"Gr\uFFFDn");
    EXPECT_EQ(settings[0].tableValues[1].value, R"("Gr\252n")");

    // The first round starts from the default in the mod and the second from the saved file, and
    // both must find the same option.
    for (int round = 0; round < 2; ++round) {
        const Values values = reopen();
        ASSERT_EQ(values, (Values{{.selected = {1}}}));
        ASSERT_TRUE(save(values));
    }
    EXPECT_EQ(readFile(file), "return {\r\n  colour = {\"Gr\\252n\"},\r\n}\r\n");
    // Plain Lua must get the original bytes back from the written file, since the mod compares
    // with those.
    const std::unique_ptr<lua_State, decltype(&lua_close)> plain(luaL_newstate(), lua_close);
    ASSERT_FALSE(luaL_dofile(plain.get(), qPrintable(file)));
    lua_getfield(plain.get(), -1, "colour");
    lua_rawgeti(plain.get(), -1, 1);
    EXPECT_EQ(QByteArray(lua_tolstring(plain.get(), -1, nullptr)), green);
}

TEST_F(ModSettings, WriteBackAnUntouchedTextWithItsOwnBytes)
{
    // "Mühle" and "Grün" in Windows-1252.
    ASSERT_TRUE(
        readData("settings = {word = {order = 1, type = 'string', name = 'Wort', default = 'M\xFChle'}, "
                 "colour = {order = 2, type = 'string', name = 'Farbe', default = 'x'}, "
                 "plain = {order = 3, type = 'string', name = 'Plain', default = 'M\xC3\xBChle'}}"));
    // The stored colour takes precedence over the default "x", so bytes are kept from both
    // sources: the word comes from the default and the colour from the file.
    writeFile(file, "return {colour = 'Gr\xFCn'}");
    const Values opened = reopen();
    ASSERT_EQ(opened[0].text, u"M\uFFFDhle");
    ASSERT_EQ(opened[1].text, u"Gr\uFFFDn");

    for (int round = 0; round < 2; ++round) {
        // Nothing is edited between opening and saving, so the replacement character must not
        // reach the file.
        ASSERT_TRUE(save(reopen()));
        EXPECT_EQ(readFile(file), "return {\r\n  word = \"M\\252hle\",\r\n  colour = \"Gr\\252n\",\r\n"
                                  "  plain = \"M\xC3\xBChle\",\r\n}\r\n");
    }

    // What the player typed, or the default that he asked for, is written as such.
    const Value typed = modSettings::keepingBytes(opened[0], {.text = QString::fromUtf8("M\xC3\xBChle")});
    const Value reset = modSettings::defaultValue(settings[1], opened[1]);
    ASSERT_TRUE(save({typed, reset, opened[2]}));
    EXPECT_EQ(readFile(file), "return {\r\n  word = \"M\xC3\xBChle\",\r\n  colour = \"x\",\r\n"
                              "  plain = \"M\xC3\xBChle\",\r\n}\r\n");
}

TEST_F(ModSettings, AreNotSavedForAModThatIsGone)
{
    // Opened while the folder exists, as when a mod is removed during editing. Saving must then
    // fail without creating the folder again.
    const Values values = reopen();
    files::remove(folder);
    EXPECT_FALSE(save(values));
    EXPECT_FALSE(files::exists(folder));
    EXPECT_TRUE(logged("modSettings::save() - ERROR: could not create " + QDir::toNativeSeparators(file)));
}

TEST_F(ModSettings, ShowOnlyPicturesFromTheModsFolder)
{
    QORDA_REQUIRE_SYMBOLIC_LINKS();
    const auto draw = [](const QString& path, QSize size) {
        writeFile(path, encoded(filled(size.width(), size.height()), "png"));
    };
    // Its path differs from the mod's by a further digit, as `ann_bridge_10` does from
    // `ann_bridge_1`, so comparing the beginnings of paths without the final slash would confuse
    // the two.
    const QString neighbour = folder.chopped(1) + "0/";
    draw(folder + "wide.png", {110, 20});
    draw(folder + "res/tall.png", {20, 40});
    draw(folder + "tiny.png", {11, 2});
    draw(neighbour + "secret.png", {20, 20});
    makeLink(folder + "inside.png", "tiny.png");
    makeLink(folder + "outside.png", neighbour + "secret.png");
    makeLink(folder + "door", neighbour);
    // The mod itself is reached through a link below, so a picture's resolved path does not begin
    // with the path that was passed.
    makeLink(root + "linked", folder);

    const auto sizeOf = [&](const QString& image) {
        return modSettings::loadPicture(root + "linked", {.image = image}).size();
    };
    // Sizes change but proportions stay: 110 x 20 is halved, and the link to the picture of 11 x 2
    // is enlarged five times.
    EXPECT_EQ(sizeOf("wide.png"), QSize(55, 10));
    EXPECT_EQ(sizeOf("res\\tall.png"), QSize(10, 20));
    EXPECT_EQ(sizeOf("inside.png"), QSize(55, 10));
    // An empty size means that no picture was loaded. The list has a file that is no picture, a
    // missing one, and ways out of the folder by link, by linked folder, by ".." and by full path.
    for (const QString& image : QStringList{"", "mod.lua", "missing.png", "outside.png", "door/secret.png",
                                            "../ann_bridge_10/secret.png", neighbour + "secret.png"})
        EXPECT_TRUE(sizeOf(image).isEmpty()) << qPrintable(image);
}

} // namespace
} // namespace qorda::test
