#include "platform/registry_file.h"

#include "platform/text.h"

#include <algorithm>

namespace qorda::platform {
namespace {

std::string stringValue(const std::string& text)
{
    return '"' + escaped(text, "\\\"") + '"';
}

std::vector<std::string> instructions(const UrlProtocol& protocol)
{
    const std::string key = R"(HKEY_CURRENT_USER\Software\Classes\)" + protocol.scheme;
    if (protocol.handler.empty())
        return {"[-" + key + "]"};

    const std::string program = '"' + protocol.handler + '"';
    return {
        "[" + key + "]",
        "@=" + stringValue("URL:" + protocol.description),
        R"("URL Protocol"="")",
        R"("DefaultIcon"=)" + stringValue(program + ",1"),
        "",
        "[" + key + R"(\shell])",
        "",
        "[" + key + R"(\shell\open])",
        "",
        "[" + key + R"(\shell\open\command])",
        "@=" + stringValue(program + R"( "%1")"),
    };
}

std::string asUtf16WithMark(std::string_view text)
{
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : toUtf16(text)) {
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

std::string registryFile(const UrlProtocol& protocol)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (const auto& line : instructions(protocol))
        text += line + "\r\n";
    return std::ranges::all_of(text, isAscii) ? text : asUtf16WithMark(text);
}

} // namespace qorda::platform
