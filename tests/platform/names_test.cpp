/*
 * Checks how arbitrary names become names that can be stored: first as text under fixed rules,
 * then by creating files under the rules of the running system.
 */
#include "platform/names.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

using Names = Sandbox;

std::string repeated(std::string_view text, int count)
{
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

TEST_F(Names, ChangeOnlyWhereTheRulesDemandIt)
{
    const NameRules rules{.forbidden = "/:", .forbiddenAtEnd = ". ", .reservesDeviceNames = true};
    // The long names show a limit of 224 bytes that spares the ending: 220 + 4 for `.zip`. The
    // euro sign takes 3 bytes and is never split, so 73 of them give 219 + 4 = 223; one more would
    // exceed the limit. The explicit length of 11 keeps the zero byte in the text.
    const std::pair<std::string, std::string> cases[] = {
        {"Zug für Köln (2).zip", "Zug für Köln (2).zip"},
        {std::string("a/b:c\n\0.zip", 11), "a_b_c__.zip"},
        {"", "_"},
        {"name. ", "name._"},
        {"nul", "_nul"},
        {"Com1 .tar.gz", "_Com1 .tar.gz"},
        {"LPT².zip", "_LPT².zip"},
        {"com10.zip", "com10.zip"},
        {"console.zip", "console.zip"},
        {repeated("a", 300) + ".zip", repeated("a", 220) + ".zip"},
        {repeated("€", 100) + ".zip", repeated("€", 73) + ".zip"},
        {"v1." + repeated("a", 300), "v1." + repeated("a", 221)},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(storableName(name, rules), expected);
}

TEST_F(Names, FromStrangersBecomePlainFilesOfTheFolder)
{
    const std::string names[] = {"",     ".",        "..",  "../up", "..\\up",
                                 "C:up", "a?*|<>\"", "NUL", "end.",  repeated("ü", 400)};
    for (const auto& name : names) {
        const ScratchFolder folder(root());
        const std::string stored = storableName(name);
        // Going through `u8string` has the bytes read as UTF-8 whatever the system's own encoding
        // is.
        const Path file = folder.path() / std::u8string(stored.begin(), stored.end());

        put(file);
        EXPECT_TRUE(replaceFile(Path(file) += ".backup", "description")) << name;
        // Exactly two entries prove that no name led out of the folder or into a subfolder, and
        // that a suffix still fits after shortening.
        EXPECT_THAT(namesIn(folder.path()), testing::ElementsAre(stored, stored + ".backup"));
    }
}

} // namespace
} // namespace qorda::platform
