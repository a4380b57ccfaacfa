/*
 * Compares the generated registry file byte for byte: registering a link handler, removing it, and
 * the encoding for paths beyond ASCII.
 */
#include "platform/registry_file.h"

#include <gmock/gmock.h>

namespace qorda::platform {
namespace {

using namespace std::string_literals;

TEST(RegistryFile, RegistersTheQuotedExecutable)
{
    // The path is quoted because it contains a space. Within a registry value its quotes are
    // escaped and its backslashes doubled.
    EXPECT_EQ(registryFile({"qorda", R"(C:\Apps\Mod Tools\qorda.exe)", "Velmora Mod Link"}),
              "Windows Registry Editor Version 5.00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Classes\\qorda]\r\n"
              "@=\"URL:Velmora Mod Link\"\r\n"
              "\"URL Protocol\"=\"\"\r\n"
              R"("DefaultIcon"="\"C:\\Apps\\Mod Tools\\qorda.exe\",1")"
              "\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Classes\\qorda\\shell]\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Classes\\qorda\\shell\\open]\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Classes\\qorda\\shell\\open\\command]\r\n"
              R"(@="\"C:\\Apps\\Mod Tools\\qorda.exe\" \"%1\"")"
              "\r\n");
}

TEST(RegistryFile, RemovesTheKeyWhenThereIsNoHandler)
{
    // An empty executable path selects removal, written as a minus before the key; the description
    // is then ignored.
    EXPECT_EQ(
        registryFile({"qorda", "", "Übergangen"}),
        "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Classes\\qorda]\r\n");
}

TEST(RegistryFile, IsUtf16WithAMarkWhenThePathIsNotAscii)
{
    // The byte E2 announces a three-byte UTF-8 sequence, but `z` cannot continue it. The result
    // must hold the replacement character U+FFFD, stored as FD FF, and keep the `z`.
    const std::string bytes = registryFile({"qorda", "C:\\Jö€😀\xe2z.exe", "Link"});

    EXPECT_THAT(bytes, testing::StartsWith("\xff\xfeW\0i\0n\0"s));
    // Low bytes come first: U+20AC becomes AC 20, and the emoji U+1F600 becomes the pair D83D
    // DE00.
    EXPECT_THAT(bytes, testing::HasSubstr("J\0\xf6\0\xac\x20\x3d\xd8\x00\xde\xfd\xffz\0"s));
    EXPECT_THAT(bytes, testing::EndsWith("\r\0\n\0"s));
}

} // namespace
} // namespace qorda::platform
