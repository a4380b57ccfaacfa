#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The little text handling that both halves of the platform layer need.
namespace qorda::platform {

/// A byte that is not part of a well-formed sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);

constexpr bool isControl(char character)
{
    return static_cast<unsigned char>(character) < 0x20 || character == 0x7f;
}

constexpr bool isAscii(char character)
{
    return static_cast<unsigned char>(character) < 0x80;
}

/// Whether this is any byte of a UTF-8 sequence but its first.
constexpr bool isContinuation(char character)
{
    return (character & 0xc0) == 0x80;
}

/// Ignores the case of ASCII letters only.
bool equalsIgnoringCase(std::string_view left, std::string_view right);

/// Without blanks, tabs and line ends on either side.
std::string_view trimmed(std::string_view text);

/// Empty fields are kept, except one at the very end.
std::vector<std::string_view> split(std::string_view text, char separator);

/// Puts `escape` before each of the `special` characters.
std::string escaped(std::string_view text, std::string_view special, char escape = '\\');

} // namespace qorda::platform
