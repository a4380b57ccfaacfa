#include "platform/desktop.h"

#include "platform/linux/environment.h"
#include "platform/linux/process.h"
#include "platform/text.h"

#include <algorithm>

namespace qorda::platform {
namespace {

constexpr std::chrono::seconds toolTimeLimit(5);

/// The names and places under which the desktop knows one protocol.
struct Handler {
    explicit Handler(const std::string& scheme)
        : mimeType("x-scheme-handler/" + scheme), entryName(scheme + ".desktop"),
          entry(userDataFolder() / "applications" / entryName),
          link(entry.parent_path() / (scheme + "-handler"))
    {
    }

    std::string mimeType;
    std::string entryName;
    Path entry;
    Path link; ///< Leads to an executable whose own path would need quoting.
};

Path associationsFile()
{
    return userConfigFolder() / "mimeapps.list";
}

bool needsQuoting(std::string_view path)
{
    return path.find_first_of(R"( "'\><~|&;$*?#()`%=[])") != path.npos ||
           std::ranges::any_of(path, isControl);
}

/// The escaping that the format has for every value.
std::string entryValue(std::string_view text)
{
    constexpr std::string_view special = "\\\n\r\t";
    constexpr std::string_view letters = "\\nrt";
    std::string value;
    for (const char character : text) {
        if (const auto index = special.find(character); index != special.npos)
            value += {'\\', letters[index]};
        else
            value += character;
    }
    return value;
}

std::string commandWord(const std::string& path)
{
    return needsQuoting(path) ? '"' + escaped(escaped(path, "\"`$\\"), "%", '%') + '"' : path;
}

bool pointLinkAt(const Path& link, const Path& target)
{
    std::error_code error;
    if (read_symlink(link, error) == target)
        return true;
    remove(link, error);
    create_symlink(target, link, error);
    return !error;
}

/// Outside the large desktops, `xdg-open` splits the command at blanks whatever the quotes say. A path that
/// needs quoting is therefore reached through a link whose path does not, if there can be one.
std::string programFor(const Handler& handler, const std::string& executable)
{
    if (needsQuoting(executable) && !needsQuoting(handler.link.native()) &&
        pointLinkAt(handler.link, executable))
        return handler.link;
    std::error_code error;
    remove(handler.link, error);
    return executable;
}

bool writeEntry(const Handler& handler, const UrlProtocol& protocol)
{
    std::error_code error;
    create_directories(handler.entry.parent_path(), error);

    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + entryValue(protocol.description) + "\n";
    text += "Exec=" + entryValue(commandWord(programFor(handler, protocol.handler))) + " %u\n";
    text += "MimeType=" + handler.mimeType + ";\n";
    text += "NoDisplay=true\nTerminal=false\n";
    return readFile(handler.entry) == text || replaceFile(handler.entry, text);
}

/// The desktop entries that a line of "mimeapps.list" gives for our type; none for any other line.
std::vector<std::string_view> entriesInLine(std::string_view line, const Handler& handler)
{
    const auto equals = line.find('=');
    if (equals == line.npos || trimmed(line.substr(0, equals)) != handler.mimeType)
        return {};
    return split(trimmed(line.substr(equals + 1)), ';');
}

bool isDefault(const Handler& handler)
{
    const std::string text = readFile(associationsFile()).value_or("");
    std::string_view group;
    for (const auto line : split(text, '\n')) {
        if (line.starts_with('['))
            group = trimmed(line);
        const auto entries = entriesInLine(line, handler);
        if (group == "[Default Applications]" && !entries.empty())
            return entries.front() == handler.entryName;
    }
    return false;
}

bool makeDefault(const Handler& handler)
{
    // Not every version of the tool makes the folder that it writes to, or reports a write that failed.
    std::error_code error;
    create_directories(userConfigFolder(), error);
    return runTool("xdg-mime", {"default", handler.entryName, handler.mimeType}, toolTimeLimit) &&
           isDefault(handler);
}

/// None when the text does not mention our entry.
std::optional<std::string> withoutOurEntry(std::string_view associations, const Handler& handler)
{
    std::string kept;
    bool changed = false;
    for (const auto line : split(associations, '\n')) {
        auto entries = entriesInLine(line, handler);
        if (std::erase(entries, handler.entryName) == 0) {
            kept.append(line) += '\n';
            continue;
        }
        changed = true;
        if (entries.empty())
            continue;
        kept += handler.mimeType + '=';
        for (const auto entry : entries)
            kept.append(entry) += ';';
        kept += '\n';
    }
    return changed ? std::optional(kept) : std::nullopt;
}

bool forgetAssociation(const Handler& handler)
{
    // The file is the user's, who may keep it elsewhere behind a link.
    std::error_code error;
    const Path file = canonical(associationsFile(), error);
    const auto kept = withoutOurEntry(readFile(file).value_or(""), handler);
    return !kept || replaceFile(file, *kept);
}

} // namespace

Registration registerUrlProtocol(const UrlProtocol& protocol)
{
    const Handler handler(protocol.scheme);
    if (protocol.handler.empty()) {
        const bool removed = removeTree(handler.entry) && removeTree(handler.link);
        return forgetAssociation(handler) && removed ? Registration::done : Registration::refused;
    }

    // This runs at every start. When nothing has changed, nothing is written and no process is started.
    if (!writeEntry(handler, protocol))
        return Registration::fileNotCreated;
    return isDefault(handler) || makeDefault(handler) ? Registration::done : Registration::refused;
}

} // namespace qorda::platform
