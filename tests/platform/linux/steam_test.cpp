/*
 * Checks that registry queries for a Steam game's install folder are answered on Linux from
 * Steam's own files. The fixture points the home folder at the scratch folder, `install` plants a
 * library with one game, and `location` asks for it as a Windows program would.
 */
#include "platform/desktop.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

// The space at the end belongs to the key: the number of the game is appended directly.
const std::string uninstallKey = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Steam App )";

class Steam : public Sandbox {
protected:
    Steam()
    {
        // Without these two settings, a Steam installation of the user running the tests could be
        // found instead.
        setVariable("HOME", root());
        setVariable("XDG_DATA_HOME", std::nullopt);
    }

    /// Gives the game's folder.
    Path install(const Path& library)
    {
        // The game's name is the word `installdir`, so a plain search for that word would stop at
        // a value instead of the key.
        put(library / "steamapps/appmanifest_4711.acf",
            "\"AppState\"\n{\n\t\"name\"\t\t\"installdir\"\n\t\"installdir\"\t\t\"Velmora 2\"\n}\n");
        put(library / "steamapps/common/Velmora 2/Velmora");
        return root() / library / "steamapps/common/Velmora 2";
    }

    static std::string location(const std::string& key = uninstallKey + "4711")
    {
        return readRegistryString(RegistryRoot::localMachine, key, "InstallLocation");
    }
};

TEST_F(Steam, IsFoundInItsUsualPlaces)
{
    for (const char* steam : {".steam/steam", ".local/share/Steam", "snap/steam/common/.local/share/Steam",
                              ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
        // Nothing may be found before installing, which also shows that the place from the
        // previous round is not remembered.
        EXPECT_EQ(location(), "");
        const Path game = install(steam);
        EXPECT_EQ(location(), game);
        removeTree(steam);
    }
}

TEST_F(Steam, ListsFurtherLibrariesInAnOldOrANewForm)
{
    const Path game = install(R"(my "games" {1})");
    // Quotes in the folder name are escaped as the list format demands, while the braces must
    // count as plain text inside a quoted string.
    const std::string library = '"' + root().string() + R"(/my \"games\" {1}")";
    // The game has moved away from here, and left its manifest behind.
    removeTree(install(".steam/steam"));

    // The old form maps a number straight to a path, the new one to a block with a `path` in it.
    // Both name a missing library first, which must be passed over. The second also has a nested
    // block and a comment with an unpaired quote.
    const std::string lists[] = {
        R"("LibraryFolders" { "TimeNextStatsReport" "15" "1" "/missing" "2" )" + library + " }",
        R"("libraryfolders" { "0" { "path" "/missing" "apps" { "228980" "1" } } // a 5" disk)"
        "\n"
        R"("1" { "label" "" "path" )" +
            library + " } }",
    };
    for (const auto& list : lists) {
        put(".steam/steam/steamapps/libraryfolders.vdf", list);
        EXPECT_EQ(location(), game) << list;
    }

    // Surplus closing braces and a string that breaks off after a backslash must end in no answer.
    put(".steam/steam/steamapps/libraryfolders.vdf", R"(}} "cut" { "path" "/off\)");
    EXPECT_EQ(location(), "");
}

TEST_F(Steam, AnswersOnlyItsOwnUninstallEntries)
{
    const Path game = install(".steam/steam");

    EXPECT_EQ(location(R"(SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Steam App 4711)"),
              game);
    // 471 is only the beginning of 4711 and must not match its manifest.
    EXPECT_EQ(location(uninstallKey + "471"), "");
    EXPECT_EQ(location(R"(SOFTWARE\GameStore\Games\4711)"), "");
    EXPECT_EQ(readRegistryString(RegistryRoot::localMachine, uninstallKey + "4711", "PATH"), "");
    EXPECT_EQ(readRegistryString(RegistryRoot::currentUser, uninstallKey + "4711", "InstallLocation"), "");
}

} // namespace
} // namespace qorda::platform
