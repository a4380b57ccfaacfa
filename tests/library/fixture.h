#pragma once

#include "library/module_mods.h"
#include "support/game.h"

namespace qorda::test {

class LibraryTest : public GameTest {
protected:
    /// Lets go of a 7-Zip that a failed test still holds.
    ~LibraryTest() override;

    /// Each of these runs a job to its end and returns the text that it left in the mod progress row.
    QString install(const QString& archive);
    QString restore(const QString& archive);
    QString uninstall(const QString& key);
    QString backUp(const QString& key);

    /// An archive with the folder of one mod.
    QString modArchive(const QString& id, const Tree& files) const;

    Tree filesOf(const QString& id) const { return readTree(game + "mods/" + id); }
    static mods::mod recordOf(const QString& key);
    static QStringList installedKeys();

    /// The names in a folder, hidden ones included.
    static QStringList entriesOf(const QString& folder);
    /// The file names of the backups that the player is shown.
    static QStringList listedBackups(const QString& filter = {});

    /// Puts a program of the tests in the place of 7-Zip, which runs the real one with the same arguments and
    /// then does as told: "fails", "is killed", "fails unless extracting" or "kills its parent when packing".
    void wrapSevenZip(const QString& then) const;

    /// Makes 7-Zip stop when it has done its work, until it is released.
    void holdSevenZip() const;
    [[nodiscard]] bool waitUntilSevenZipIsHeld() const;
    void releaseSevenZip() const;

    const QString backups = game + "QORDA/backups/";

    static inline const QString installed = "Mod successfully installed";
    static inline const QString installFailed = "Failed to install mod";
    static inline const QString uninstalled = "Mod uninstalled";
    static inline const QString backupCreated = "Backup created";
    static inline const QString backupFailed = "Backup failed";

private:
    QString outcomeOf(void (*job)(const QString&), const QString& argument);
};

Tree with(Tree files, const Tree& further);

} // namespace qorda::test
