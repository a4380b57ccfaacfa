/*
 * Registers a URL protocol for the current user and reads the values back from the real registry.
 * The tests share one key below Software\Classes, which the fixture deletes after each test, while
 * the sandbox holds the files that could get in the way of a registration.
 */
#include "platform/desktop.h"
#include "platform/windows/win32.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

/// Not the program's own scheme, so that a developer's registration stays as it is.
const std::string scheme = "qorda-test";
const std::string key = R"(Software\Classes\)" + scheme;

class Registry : public Sandbox {
protected:
    // An assertion that ends a test early still gets here, so the key does not stay behind in the
    // user's registry.
    ~Registry() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, toWide(key).c_str()); }

    static std::string read(const std::string& subkey, const std::string& value = "")
    {
        return readRegistryString(RegistryRoot::currentUser, key + subkey, value);
    }
};

TEST_F(Registry, TheProtocolIsRegisteredReadBackAndRemoved)
{
    put("reg.exe", "Whatever lies in the current folder is not the registry tool.");

    for (const std::string executable :
         {R"(C:\Apps\Mod Tools\qorda.exe)", R"(C:\Users\Jörg\模组\qorda.exe)"}) {
        // A file left by an earlier run must be overwritten and cleared away: the listing below
        // finds reg.exe alone.
        put("register.reg", "left over");
        ASSERT_EQ(registerUrlProtocol({scheme, executable, "Velmora Mod Link"}), Registration::done);

        EXPECT_EQ(read(""), "URL:Velmora Mod Link");
        EXPECT_EQ(read("", "DefaultIcon"), '"' + executable + "\",1");
        EXPECT_EQ(read(R"(\shell\open\command)"), '"' + executable + R"(" "%1")");
        EXPECT_THAT(namesIn("."), testing::ElementsAre("reg.exe"));
    }

    // An empty executable takes the registration away, after which the reads give empty text, as
    // for a missing value.
    EXPECT_EQ(registerUrlProtocol({scheme, "", ""}), Registration::done);
    EXPECT_EQ(read(""), "");
    EXPECT_EQ(read(R"(\shell\open\command)"), "");
}

TEST_F(Registry, AFileThatCannotBeCreatedIsReported)
{
    // This makes register.reg a folder, so no file of that name can be created.
    put("register.reg/in the way");
    EXPECT_EQ(registerUrlProtocol({scheme, R"(C:\qorda.exe)", "Link"}), Registration::fileNotCreated);
}

TEST_F(Registry, AValueOfAnyTypeIsReadUpToItsFirstNul)
{
    using namespace std::string_view_literals;
    // The first value has 14 characters with a NUL after eight; the second is stored without a
    // final NUL, so the reader must end the text itself.
    for (const std::wstring_view data : {L"C:\\Games\0extra"sv, L"C:\\Games"sv}) {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, toWide(key).c_str(), L"PATH", REG_BINARY, data.data(),
                                    static_cast<DWORD>(data.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_EQ(read("", "PATH"), "C:\\Games");
    }
    EXPECT_EQ(read("", "missing"), "");
}

} // namespace
} // namespace qorda::platform
