#pragma once

#include "sample/tool/installation.h"
#include "support/game.h"
#include "support/opened_urls.h"
#include "ui/player.h"

namespace qorda::test {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

/// The colours that the settings start with.
inline constexpr QColor upToDateColour(0, 102, 0);
inline constexpr QColor updateColour(255, 153, 0);

/// The program's windows on a copy of the sample, whose content "sample/README.md" lists. `game` is a second
/// installation, without mods. Every test fails when a text was asked for that the language lacks.
class WindowTest : public GameTest {
protected:
    WindowTest();
    ~WindowTest() override;

    /// Shows the main window, with no game folder known.
    void openWindows();
    /// Shows the main window on the sample, and waits for the library and the repositories.
    void start();
    static void waitForRepositories();

    /// Puts a mod into the sample, before the start.
    void addToSample(const QString& id, const Tree& files) const;
    QString folderOf(const QString& id) const { return installation.gameFolder() + "mods/" + id + '/'; }

    /// Waits until the run has had that many successful installs, and the lists show them.
    [[nodiscard]] static testing::AssertionResult waitForInstalls(qsizetype count);

    List modList() const { return window.list("modList"); }

    const sample::Installation installation{root};
    OpenedUrls opened;
    Window window;
    int exits = 0; ///< How often the program would have ended.
    int restarts = 0;
};

} // namespace qorda::test
