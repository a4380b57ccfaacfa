#include "fuzz/entry_points.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/module_aes.h"
#include "foundation/module_images.h"
#include "foundation/module_locale.h"
#include "foundation/module_main.h"
#include "foundation/module_misc.h"
#include "foundation/module_settings.h"
#include "library/game_folder.h"
#include "library/lua/module_lua.h"
#include "library/lua/module_modSettings_values.h"
#include "library/module_mods_cache.h"
#include "online/module_modInformation_avatars.h"
#include "online/module_repository_cache.h"
#include "repository/module_pack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace qorda::fuzz {
namespace {

/// What the loader gives all indexes of a refresh together.
constexpr qint64 memoryForAllIndexes = qint64{1024} * 1024 * 1024;
/// From this many elements on, a list of mods is read in parts.
constexpr int partedList = 4096;
/// Keeps an input of "parted_index" within a few megabytes.
constexpr qsizetype longestRecord = 1024;

/// Without the flush of `files::replace`, which took most of the time of a run and is not what is tried.
void writeInput(const QString& file, const QByteArray& input)
{
    misc::CreateDirectory(files::parent(file));
    QFile written(file);
    // Where the disc is full, the reader meets a shorter file, which is another input.
    if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
        written.write(input);
}

void readModIndex(const QByteArray& text, const QString& enc)
{
    const QString file = repository::getRepoFile("https://index.example/" + enc);
    writeInput(file, text);
    qint64 memoryLeft = memoryForAllIndexes;
    repository::readModIndexFile(file, enc, memoryLeft);
    files::remove(file);
}

void readIndex(const QByteArray& input)
{
    readModIndex(input, {});
}

/// The pieces of the input around a list long enough to be read in parts: what the reader does with the
/// parts, and with what comes before and after them, only a large index shows.
void readPartedIndex(const QByteArray& input)
{
    const QList<QByteArray> pieces = input.split(pieceSeparator);
    const QByteArray before = pieces.value(0);
    const QByteArray record = pieces.value(1, "{}").left(longestRecord);
    const QByteArray after = pieces.size() > 2 ? pieces.mid(2).join(pieceSeparator) : QByteArray("{}]}");
    readModIndex(before + (record + ',').repeated(partedList) + after, {});
}

/// As it comes from the server, and also as the text that a server enciphered, which is what the reader
/// behind the cipher sees.
void readEncipheredIndex(const QByteArray& input)
{
    readModIndex(input, "aes_1");
    QByteArray enciphered = input;
    if (aes::encrypt(enciphered))
        readModIndex(enciphered, "aes_1");
}

void readMainIndex(const QByteArray& input)
{
    const QString file = repository::getRepoFile("https://main.example");
    writeInput(file, input);
    repository::readMainIndexFile(file);
    files::remove(file);
}

/// A game folder in the home, with a module in its scripts that a mod may require, as the sample's mods do.
mods::GameFolder gameInUse()
{
    static const bool gameSet = [] {
        main::gameDirectory.set(QDir::currentPath() + "/game/");
        writeInput(mods::GameFolder::inUse().root() + "res/scripts/units.lua",
                   "local units = {} function units.minutes(count) return count * 60 end return units");
        return true;
    }();
    Q_UNUSED(gameSet);
    return mods::GameFolder::inUse();
}

void readModsCache(const QByteArray& input)
{
    const mods::GameFolder game = gameInUse();
    writeInput(game.qorda() + "mods.json", input);
    mods::Model model;
    mods::mergeCache(game, model);
    // An unread cache is kept under a name of its own, and the next ones under further names, each looked
    // for in turn.
    files::remove(game.qorda() + "mods.unread.json");
}

void readPack(const QByteArray& input)
{
    const QString file = "pack.vlmmp";
    writeInput(file, input);
    if (const pack::Handle opened = pack::open(file)) {
        pack::getItems(*opened);
        pack::free(opened);
    }
}

/// A preview or thumbnail from a file, a setting's picture, and an avatar from the bytes that a server sent.
void readPicture(const QByteArray& input)
{
    constexpr QSize largestThumbnail(640, 640);
    constexpr QSize settingPicture(55, 20);
    const QString file = "picture";
    writeInput(file, input);
    const QImage picture = images::load(file);
    images::shrunk(picture, largestThumbnail);
    images::scaled(picture, images::fittingFactor(picture, settingPicture));
    images::shrunk(images::decode(input), modInformation::avatarSize);
}

void readIni(const QByteArray& input)
{
    const QString file = settings::filename();
    writeInput(file, input);
    settings::getString("", "locale");
    settings::getInteger("window", "width");
    settings::getColour("mod_hidden");
    if (const auto document = ini::Document::load(file))
        ini::Document(document->toBytes()).groupedValues();
}

/// A language file that the player put beside the built-in ones, with its flag in it.
void readLanguage(const QByteArray& input)
{
    // Flags are kept by the language's code for the rest of the run, so each input gets a new one.
    static qint64 count = 0;
    QString code;
    for (qint64 left = count++; code.isEmpty() || left > 0; left /= 26)
        code += QChar(static_cast<char16_t>(u'a' + left % 26));
    const QString file = misc::path("locale") + code + ".locale";
    writeInput(file, input);
    locale::Texts texts;
    locale::loadFile(code, texts);
    locale::use(code);
    locale::getEx("management", "install", {{"name", "{count}"}});
    locale::availableLanguages();
    locale::use("en");
    files::remove(file);
}

/// A mod's folder of the game, with a module of its own that its scripts may require; each target has its
/// own mod.
QString modFolder(const QString& key)
{
    const mods::GameFolder game = gameInUse();
    const QString folder = game.modFolder(key, "mod");
    if (!files::isFolder(folder)) {
        writeInput(folder + "res/scripts/timetable.lua", R"(
            local timetable = {}
            function timetable.intervalChoices(...)
                local choices = {}
                for index, minutes in ipairs({...}) do
                    choices[index] = {text = string.format(_("every"), minutes), value = minutes}
                end
                return choices
            end
            return timetable)");
    }
    return folder;
}

/// As the load reads a mod whose "mod.lua" it found with content.
void readMod(const QString& key, const QString& folder)
{
    mods::mod record;
    record.vlm_id = key;
    lua::parseModLua(folder, gameInUse().root(), files::localModificationTime(folder + "mod.lua"), record);
}

/// A "mod.lua", read alone, as most mods have no "strings.lua".
void readModLua(const QByteArray& input)
{
    const QString key = "fuzz_mod_1";
    const QString folder = modFolder(key);
    writeInput(folder + "mod.lua", input);
    readMod(key, folder);
}

/// A "mod.lua" that asks `_` for every text that it gives, beside the input as its "strings.lua".
constexpr const char* translatedModLua = R"(
    local timetable = require "timetable"
    function data()
        return {
            info = {
                name = _("name"), description = _("description"),
                authors = {{name = _("author"), role = _("role"), text = _("text")}},
                tags = {_("tag"), _("train")},
            },
            settings = {
                horn = {type = "boolean", name = _("horn"), description = _("horn_tip"), default = true},
                label = {type = "string", name = _("label"), default = _("default_label")},
                interval = {type = "table", name = _("interval"), values = timetable.intervalChoices(5, 10)},
            },
        }
    end)";

void readStringsLua(const QByteArray& input)
{
    const QString key = "fuzz_strings_1";
    const QString folder = modFolder(key);
    writeInput(folder + "mod.lua", translatedModLua);
    writeInput(folder + "strings.lua", input);
    readMod(key, folder);
}

/// As the mod settings window opens: "settings.lua" against the definitions of each type, with a
/// "strings.lua" for what it asks `_`.
void readSettingsLua(const QByteArray& input)
{
    static const QList<mods::modLuaSetting> settings = [] {
        const QList<mods::tableValue> choices{{.text = "one", .value = "1"},
                                              {.text = "b", .value = R"("b")"}};
        return QList<mods::modLuaSetting>{
            {.key = "horn", .type = "boolean", .name = "Horn", .Default = "1"},
            {.key = "coaches", .type = "number", .name = "Coaches", .Default = "4", .min = 2, .max = 8},
            {.key = "label", .type = "string", .name = "Label", .Default = "Line"},
            {.key = "mode", .type = "table", .name = "Mode", .tableDefaults = {"1"}, .tableValues = choices},
            {.key = "one",
             .type = "table",
             .name = "One",
             .tableDefaults = {R"("b")"},
             .tableValues = choices,
             .multiSelect = false},
        };
    }();
    const QString folder = modFolder("fuzz_settings_1");
    writeInput(folder + "strings.lua", R"(function data() return {en = {label = "Line", b = "B"}} end)");
    writeInput(folder + "settings.lua", input);
    modSettings::initialValues(folder, settings);
}

constexpr std::array allTargets{
    Target{"index", readIndex},
    Target{"parted_index", readPartedIndex},
    Target{"enciphered_index", readEncipheredIndex},
    Target{"main_index", readMainIndex},
    Target{"mods_cache", readModsCache},
    Target{"pack", readPack},
    Target{"picture", readPicture},
    Target{"ini", readIni},
    Target{"language", readLanguage},
    Target{"mod_lua", readModLua},
    Target{"strings_lua", readStringsLua},
    Target{"settings_lua", readSettingsLua},
};

} // namespace

std::span<const Target> targets()
{
    return allTargets;
}

const Target* target(QStringView name)
{
    for (const Target& each : allTargets) {
        if (name == QLatin1String(each.name))
            return &each;
    }
    return nullptr;
}

void startInEmptyHome()
{
    QTemporaryDir root(QDir::tempPath() + "/qorda-fuzz-XXXXXX");
    root.setAutoRemove(false);
    const QString home = root.path() + "/home";
    const QString dataFolder = home + "/.qorda";
    QDir().mkpath(dataFolder);
    QDir::setCurrent(dataFolder);
    for (const char* name : {"HOME", "USERPROFILE"})
        qputenv(name, QDir::toNativeSeparators(home).toUtf8());
    main::prepareGlobals();
    settings::setFilename("QORDA.ini");
    locale::init();
    locale::use("en");
}

} // namespace qorda::fuzz
