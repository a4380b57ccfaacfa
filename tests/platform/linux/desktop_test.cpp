/*
 * Registers a handler for a link scheme in a home folder of its own and checks the desktop entry
 * and the association list that result. The system's own tools validate the entry and open a link
 * through it, so quoting is proved by what the executable receives. An empty executable path takes
 * the registration away again.
 */
#include "platform/desktop.h"
#include "platform/linux/process.h"
#include "sandbox.h"

namespace qorda::platform {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// Both are relative to the sandbox folder, which the constructor makes the home; without the XDG
// variables the defaults below it apply.
const Path entry = ".local/share/applications/qorda.desktop";
const Path associations = ".config/mimeapps.list";

class DesktopEntry : public Sandbox {
protected:
    DesktopEntry()
    {
        setVariable("HOME", root());
        setVariable("XDG_DATA_HOME", std::nullopt);
        setVariable("XDG_CONFIG_HOME", std::nullopt);
        setVariable("XDG_CURRENT_DESKTOP", "X-Generic");
        // The opener looks for a handler only where there is a display, and falls back on a browser.
        setVariable("DISPLAY", "none");
        // The command false fails, so a fallback on the browser cannot pass for a working handler.
        setVariable("BROWSER", "false");
    }

    static Registration registerHandler(const Path& executable)
    {
        return registerUrlProtocol({"qorda", executable, "Velmora Mod Link"});
    }
};

TEST_F(DesktopEntry, LeadsALinkToTheExecutableWhateverItsPath)
{
    const std::string link = "qorda://download/a%20b/1?x=1&y=2";
    for (const char* folder : {"plain", "Mod Tools", R"(it's "$HOME" `100%u` \n=*)", "Jörg", "two\nlines"}) {
        SCOPED_TRACE(folder);
        const Path executable = root() / folder / "qorda";
        // The script writes its own resolved path and then every argument in angle brackets, so a
        // link that was split or altered on the way would show.
        putScript(executable, R"sh(printf '<%s>' "$(readlink -f "$0")" "$@" >report)sh");

        ASSERT_EQ(registerHandler(executable), Registration::done);
        EXPECT_TRUE(runTool("desktop-file-validate", {entry}, 60s));
        EXPECT_TRUE(runTool("xdg-open", {link}, 60s));
        EXPECT_EQ(readFile("report"), '<' + canonical(executable).string() + "><" + link + '>');
    }
}

TEST_F(DesktopEntry, QuotesThePathWhereALinkWouldNeedQuotingToo)
{
    setVariable("XDG_DATA_HOME", root() / "my data");
    const Path quotedEntry = "my data/applications/qorda.desktop";

    // Two layers of escaping apply. Quoting puts a backslash before a quote, dollar, backtick or
    // backslash, and the entry's string format then doubles every backslash: a quote ends up
    // behind two, and a backslash becomes four. A percent sign is doubled, as it would start a
    // field code.
    ASSERT_EQ(registerHandler(R"(/opt/a b/"$x`\100%/qorda)"), Registration::done);
    EXPECT_THAT(readFile(quotedEntry).value(), HasSubstr(R"(Exec="/opt/a b/\\"\\$x\\`\\\\100%%/qorda" %u)"));
    EXPECT_TRUE(runTool("desktop-file-validate", {quotedEntry}, 60s));
}

TEST_F(DesktopEntry, NeedsTheToolOnlyWhileItIsNotTheDefault)
{
    ASSERT_EQ(registerHandler("/opt/qorda"), Registration::done);
    // Leaves no tool to be found. The entry is still rewritten with the new path, and as it is the
    // default already, that is enough.
    setVariable("PATH", root());
    EXPECT_EQ(registerHandler("/opt/moved/qorda"), Registration::done);
    EXPECT_THAT(readFile(entry).value(), HasSubstr("\nExec=/opt/moved/qorda %u\n"));

    // With another entry in front, qorda.desktop is no longer the default, and changing that takes
    // the missing tool.
    put(associations, "[Added Associations]\nx-scheme-handler/qorda=qorda.desktop;\n"
                      "[Default Applications]\nx-scheme-handler/qorda=other.desktop;qorda.desktop;\n");
    EXPECT_EQ(registerHandler("/opt/qorda"), Registration::refused);
}

TEST_F(DesktopEntry, ThatCannotBeWrittenIsReported)
{
    put(".local/share/applications", "a file in the way");
    EXPECT_EQ(registerHandler("/opt/qorda"), Registration::fileNotCreated);
}

TEST_F(DesktopEntry, IsRemovedWithItsAssociationsAndNothingElse)
{
    // Removing what was never registered succeeds and creates no files.
    EXPECT_EQ(registerHandler(""), Registration::done);
    EXPECT_THAT(namesIn("."), testing::IsEmpty());

    // Must survive: the entry's name stands here for another type, and my-qorda.desktop below
    // merely contains it.
    const std::string others = "# Mine\n[Default Applications]\ntext/plain=qorda.desktop\n";
    put(associations,
        others + "\n[Added Associations]\nx-scheme-handler/qorda=qorda.desktop;my-qorda.desktop;\n");
    ASSERT_EQ(registerHandler("/opt/Mod Tools/qorda"), Registration::done);
    // The list is now reached through a symbolic link, which has to be written through and not
    // replaced by a file.
    std::filesystem::rename(associations, "kept-elsewhere");
    create_symlink(root() / "kept-elsewhere", associations);

    EXPECT_EQ(registerHandler(""), Registration::done);
    EXPECT_THAT(namesIn(entry.parent_path()), testing::IsEmpty());
    EXPECT_TRUE(is_symlink(associations));
    // From "qorda.desktop;my-qorda.desktop;" only the first name goes, and the default that
    // registration set for the scheme is gone as well.
    EXPECT_EQ(readFile(associations),
              others + "\n[Added Associations]\nx-scheme-handler/qorda=my-qorda.desktop;\n");
}

} // namespace
} // namespace qorda::platform
