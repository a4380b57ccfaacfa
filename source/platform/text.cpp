/*
 * Decodes UTF-8 strictly into UTF-16 and does byte-wise work on short texts. `toUtf16` takes one
 * code point after another off the front of its view, and each byte that `decodeSequence` cannot
 * place becomes a replacement character of its own. Nothing here keeps state. The fields that
 * `split` returns are views into the caller's text and must not outlive it.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace qorda::platform {
namespace {

constexpr char32_t replacementCharacter = 0xfffd;
constexpr char32_t firstSupplementary = 0x10000;
constexpr char32_t lastCodePoint = 0x10ffff;
constexpr char32_t firstHighSurrogate = 0xd800;
constexpr char32_t firstLowSurrogate = 0xdc00;
constexpr char32_t lastSurrogate = 0xdfff;

std::optional<char32_t> decodeSequence(std::string_view sequence)
{
    // The smallest code point that needs each length. Anything below it is an overlong form: C0 80
    // would decode to 0, while two bytes begin at 0x80.
    constexpr std::array<char32_t, 5> leastOfLength{0, 0, 0x80, 0x800, firstSupplementary};
    if (sequence.size() < 2 || sequence.size() >= leastOfLength.size())
        return std::nullopt;

    // Masks off the length marker. E2 82 AC keeps 0x2 of its first byte, then grows to 0x82 and
    // 0x20AC as each further byte adds six bits.
    char32_t point = sequence.front() & (0x7f >> sequence.size());
    for (const char byte : sequence.substr(1)) {
        if (!isContinuation(byte))
            return std::nullopt;
        point = point << 6 | (byte & 0x3f);
    }
    const bool isSurrogate = point >= firstHighSurrogate && point <= lastSurrogate;
    if (point < leastOfLength[sequence.size()] || point > lastCodePoint || isSurrogate)
        return std::nullopt;
    return point;
}

char32_t takeCodePoint(std::string_view& text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    const auto point = length <= text.size() ? decodeSequence(text.substr(0, length)) : std::nullopt;
    // A malformed sequence gives up its first byte only, so that the text behind it survives: E2
    // 82 41 becomes two replacement characters and an "A".
    text.remove_prefix(point ? length : 1);
    return length == 0 ? lead : point.value_or(replacementCharacter);
}

} // namespace

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string units;
    units.reserve(utf8.size());
    while (!utf8.empty()) {
        const char32_t point = takeCodePoint(utf8);
        if (point < firstSupplementary) {
            units += static_cast<char16_t>(point);
        } else {
            // U+1F600 lies 0xF600 past the first supplementary code point, which gives D83D and
            // DE00.
            units += static_cast<char16_t>(firstHighSurrogate + ((point - firstSupplementary) >> 10));
            units += static_cast<char16_t>(firstLowSurrogate + (point & 0x3ff));
        }
    }
    return units;
}

bool equalsIgnoringCase(std::string_view left, std::string_view right)
{
    const auto lower = [](char letter) {
        return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter;
    };
    return std::ranges::equal(left, right, {}, lower, lower);
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    return first == text.npos ? "" : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        fields.push_back(text.substr(0, text.find(separator)));
        text.remove_prefix(std::min(fields.back().size() + 1, text.size()));
    }
    return fields;
}

std::string escaped(std::string_view text, std::string_view special, char escape)
{
    std::string result;
    for (const char character : text) {
        // The escape character is itself escaped only if `special` contains it.
        if (special.find(character) != special.npos)
            result += escape;
        result += character;
    }
    return result;
}

} // namespace qorda::platform
