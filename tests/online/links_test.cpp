/*
 * Checks what becomes of a download link. It waits for the repositories, picks the file by itself
 * if just one can be downloaded, and otherwise asks the player, for one mod at a time.
 * `selectMutex` holds the single token for asking; the tests play the window's part by recording
 * who asked and giving the token back.
 */
#include "library/module_mods.h"
#include "online/fixture.h"
#include "online/module_windowMain_links.h"

namespace qorda::test {
namespace {

using testing::UnorderedElementsAre;
using windowMain::handleDownloadLink;
using windowMain::selectMutex;

class Links : public OnlineTest {
protected:
    Links()
    {
        // The record is noted and no choice is made, so the token stays taken until the test
        // returns it.
        windowMain::customEventSelectFiles.bind([this](const auto& record) { asked.append(record->id); });
    }

    QList<qint64> asked; ///< The mods for which the player was to choose files.
};

TEST_F(Links, WaitForTheRepositoriesAndFetchTheOnlyFileThatCanBeDownloaded)
{
    // No index has been offered yet, so the link has to wait for the next line.
    handleDownloadLink("doduze/1");
    // File 4 has no address, which leaves file 5 as the single choice.
    offer({modRecord(1, {fileRecord(4, ""), fileRecord(5, serveArchive(1))})});

    ASSERT_TRUE(waitUntil([] { return mods::isInstalled(folderOf(1)); }));
    EXPECT_EQ(mods::findMod(folderOf(1))->aux.installSource, "doduze/1/5");
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(Links, SayInTheLogWhyTheyLeadNowhere)
{
    QJsonObject map = modRecord(2, {fileRecord(1, server.url("/map"))});
    map["type"] = "map";
    offer({modRecord(1, {fileRecord(4, ""), fileRecord(5, server.url("/mod"))}), map});
    progress.clear();

    // Text that is no number is read as 0, which is no valid mod id. File 4 exists but has no
    // address, while file 6 is not in the index, so the two get different lines.
    const std::pair<const char*, const char*> cases[] = {
        {"doduze/abc", "windowMain::repoFindModAndDownload(doduze, 0, 0) - ERROR"},
        {"/1/2", "windowMain::repoFindModAndDownload(, 1, 2) - ERROR"},
        {"doduze/9", "repository::downloadModThread() - Error: could not find modID /doduze/9"},
        {"doduze/2", "repository::downloadModThread() - Error: cannot download mod"},
        {"doduze/1/6", "repository::downloadModThread() - Error: could not find fileID /doduze/1/6"},
        {"doduze/1/4", "repository::downloadModThread() - Error: cannot download file"},
    };
    for (const auto& [text, line] : cases) {
        handleDownloadLink(text);
        EXPECT_TRUE(waitForLog(line));
    }
    EXPECT_TRUE(barValues().isEmpty());
}

TEST_F(Links, AskForTheFilesOfOneModAtATime)
{
    // With two files to choose from, a link without a file id has to ask. Nothing is served under
    // "/other", and the end of the test checks that nobody requested it.
    const QJsonArray twoFiles{fileRecord(1, server.url("/other")), fileRecord(2, serveArchive(3))};
    offer({modRecord(1, twoFiles), modRecord(2, twoFiles), modRecord(3, twoFiles)});
    // Giving back a token that is free must not make two of it.
    selectMutex.giveBack();

    handleDownloadLink("doduze/1");
    handleDownloadLink("doduze/2");
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    // Waiting for a whole install also gives the second link time to ask too early.
    install("doduze/3/2");
    EXPECT_EQ(asked.size(), 1) << "a link that names its file passes those that wait";
    EXPECT_FALSE(selectMutex.takeIfFree());

    selectMutex.giveBack();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
    // Either of the two waiting links may get the token first.
    EXPECT_THAT(asked, UnorderedElementsAre(1, 2));

    selectMutex.giveBack();
    // After both have asked, the token is free again.
    EXPECT_TRUE(selectMutex.takeIfFree());
    EXPECT_TRUE(server.requests("/other").empty());
}

} // namespace
} // namespace qorda::test
