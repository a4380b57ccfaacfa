#include "platform/names.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <random>
#include <tuple>

namespace qorda::platform {
namespace {

/// File systems allow 255; the rest is left for suffixes.
constexpr std::size_t longestName = 224;
constexpr std::size_t longestExtension = 16;

bool isDeviceName(std::string_view name)
{
    constexpr std::array devices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    constexpr std::array ports{"COM", "LPT"};
    constexpr std::array portNumbers{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "¹", "²", "³"};
    const auto isOneOf = [](std::string_view text, const auto& choices) {
        return std::ranges::any_of(choices, [&](auto choice) { return equalsIgnoringCase(text, choice); });
    };

    const auto stem = trimmed(name.substr(0, name.find('.')));
    return isOneOf(stem, devices) ||
           (isOneOf(stem.substr(0, 3), ports) && isOneOf(stem.substr(3), portNumbers));
}

void shortenStem(std::string& name)
{
    if (name.size() <= longestName)
        return;
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != name.npos && name.size() - dot <= longestExtension;
    const auto stemEnd = hasExtension ? dot : name.size();

    auto cut = stemEnd - (name.size() - longestName);
    while (cut > 1 && isContinuation(name[cut]))
        --cut;
    name.erase(cut, stemEnd - cut);
}

} // namespace

Path withoutTrailingSeparator(const Path& path)
{
    return path.has_filename() ? path : path.parent_path();
}

bool namesAnEntry(const Path& path)
{
    const Path name = path.filename();
    return !name.empty() && name != "." && name != "..";
}

Path temporaryBeside(const Path& file)
{
    std::random_device random;
    return file.parent_path() / (".qorda-" + std::to_string(random()) + std::to_string(random()) + ".tmp");
}

void sortByName(std::vector<FolderEntry>& entries)
{
    std::vector<std::pair<std::u16string, FolderEntry*>> order;
    order.reserve(entries.size());
    for (auto& entry : entries)
        order.emplace_back(upperCaseName(entry.name), &entry);
    std::ranges::sort(order, [](const auto& left, const auto& right) {
        return std::tie(left.first, left.second->name) < std::tie(right.first, right.second->name);
    });

    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, entry] : order)
        sorted.push_back(std::move(*entry));
    entries = std::move(sorted);
}

std::string storableName(std::string_view name, const NameRules& rules)
{
    std::string result(name);
    const auto isForbidden = [&](char character) {
        return isControl(character) || rules.forbidden.find(character) != name.npos;
    };
    std::ranges::replace_if(result, isForbidden, '_');

    if (name.empty() || name == "." || name == ".." || (rules.reservesDeviceNames && isDeviceName(result)))
        result.insert(result.begin(), '_');
    shortenStem(result);
    if (rules.forbiddenAtEnd.find(result.back()) != name.npos)
        result.back() = '_';
    return result;
}

} // namespace qorda::platform
