#include "platform/desktop.h"
#include "platform/linux/environment.h"
#include "platform/system.h"
#include "platform/text.h"

#include <algorithm>
#include <array>

namespace qorda::platform {
namespace {

constexpr std::int64_t largestFile = std::int64_t{4} * 1024 * 1024;

constexpr std::array<std::string_view, 2> uninstallKeys{
    R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Steam App )",
    R"(SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Steam App )",
};

constexpr std::array steamFoldersBelowHome{
    ".steam/steam",
    ".steam/root",
    ".steam/debian-installation",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
    ".var/app/com.valvesoftware.Steam/data/Steam",
    "snap/steam/common/.local/share/Steam",
};

/// A text value in one of Steam's files, which hold quoted keys, each followed by a quoted text or a block.
struct Setting {
    int depth = 0;
    std::string key;
    std::string value;
};

/// Takes the text up to the closing quotation mark, and the mark.
std::string takeQuoted(std::string_view& rest)
{
    std::string text;
    std::size_t index = 0;
    for (; index < rest.size() && rest[index] != '"'; ++index) {
        if (rest[index] == '\\' && index + 1 < rest.size())
            ++index;
        text += rest[index];
    }
    rest.remove_prefix(std::min(index + 1, rest.size()));
    return text;
}

std::vector<Setting> readSettings(const Path& file)
{
    const std::string text = readFile(file, largestFile).value_or("");
    std::vector<Setting> settings;
    std::vector<std::string> words;
    int depth = 0;
    for (std::string_view rest = text; !rest.empty();) {
        if (rest.starts_with("//")) {
            rest.remove_prefix(std::min(rest.find('\n'), rest.size()));
            continue;
        }
        const char character = rest.front();
        rest.remove_prefix(1);
        if (character == '"') {
            words.push_back(takeQuoted(rest));
        } else if (character == '{' || character == '}') {
            depth += character == '{' ? 1 : -1;
            words.clear();
        }
        if (words.size() == 2) {
            settings.push_back({depth, words[0], words[1]});
            words.clear();
        }
    }
    return settings;
}

bool isNumber(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == text.npos;
}

/// Older versions of Steam number the folders themselves; newer ones number blocks that hold a "path".
bool namesLibrary(const Setting& setting)
{
    return setting.depth == 1 ? isNumber(setting.key) : equalsIgnoringCase(setting.key, "path");
}

std::vector<Path> libraries()
{
    std::vector<Path> installations{userDataFolder() / "Steam"};
    for (const char* folder : steamFoldersBelowHome)
        installations.push_back(homeFolder() / folder);

    std::vector<Path> found;
    for (const Path& steam : installations) {
        found.push_back(steam);
        for (const char* list : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            for (const Setting& setting : readSettings(steam / list)) {
                if (namesLibrary(setting) && setting.value.starts_with('/'))
                    found.emplace_back(setting.value);
            }
        }
    }
    return found;
}

/// A manifest whose folder is gone is passed over: the game may have moved to another library.
std::string installLocation(const std::string& appId)
{
    for (const Path& library : libraries()) {
        for (const Setting& setting :
             readSettings(library / "steamapps" / ("appmanifest_" + appId + ".acf"))) {
            if (!equalsIgnoringCase(setting.key, "installdir") || setting.value.empty())
                continue;
            const Path folder = library / "steamapps/common" / setting.value;
            if (std::error_code error; is_directory(folder, error))
                return folder;
        }
    }
    return {};
}

} // namespace

std::string readRegistryString(RegistryRoot root, const std::string& key, const std::string& value)
{
    if (root != RegistryRoot::localMachine || !equalsIgnoringCase(value, "InstallLocation"))
        return {};
    for (const auto prefix : uninstallKeys) {
        if (equalsIgnoringCase(key.substr(0, prefix.size()), prefix) && isNumber(key.substr(prefix.size())))
            return installLocation(key.substr(prefix.size()));
    }
    return {};
}

} // namespace qorda::platform
