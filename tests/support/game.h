#pragma once

#include "library/module_mods_model.h"
#include "support/sandbox.h"

namespace qorda::test {

/// Blocks until the worker has no job left. Any thread.
void waitForEmptyQueue();

/// A library as large as its cache must still come back from: 20,000 mods, each with a description of 4 KB
/// and an install source.
mods::Model largeLibrary();

/// A program whose game folder is set, valid and without mods. The library is not loaded yet.
class GameTest : public Sandbox {
protected:
    GameTest();
    /// Lets the worker finish before its folders are deleted.
    ~GameTest() override;

    /// Makes `folder` pass for an installation of the game.
    static void makeGameFolder(const QString& folder);

    /// A "mod.lua" and a file in "res". `extraInfoLua` is further members of the table "info", such as
    /// `tags = { "train" }`.
    static Tree modFiles(const QString& name, int minorVersion = 0, const QString& extraInfoLua = {});

    /// The same files, one folder further down.
    static Tree inFolder(const QString& folder, const Tree& files);

    /// Writes the folder `id` of the mods folder.
    void addMod(const QString& id, const Tree& files) const;

    /// Has 7-Zip make an archive, of the kind that its name says, outside the game folder. Returns its path.
    QString makeArchive(const QString& fileName, const Tree& files) const;

    /// Waits until the work queue is empty, and delivers what its jobs asked of the window.
    static void finishJobs();
    static void loadLibrary();

    const QString game = root + "steamapps/common/Velmora/";
};

} // namespace qorda::test
