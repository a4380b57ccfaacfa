#pragma once

#include "e2e/desktop.h"
#include "sample/tool/installation.h"
#include "support/sandbox.h"

#include <optional>

namespace qorda::test {

/// A player's computer, on which the real executable is driven from outside.
class Journey : public Sandbox {
protected:
    void SetUp() override;
    void TearDown() override;

    void installSample(sample::GamePath gamePath = sample::GamePath::stored);

    /// Starts the program in the folder `root`, or in another, and does not wait for it.
    Program& launch(const QStringList& arguments = {}, const QString& folder = {});
    /// Returns once the main window is active and both the library and the repositories are loaded.
    Program& start(const QStringList& arguments = {}, const QString& folder = {});
    /// A start that is to end by itself, with success, because the program is running already.
    void startAgain(const QStringList& arguments = {}, const QString& folder = {});
    /// Has the window manager close the main window; the program is to end with success.
    void close(Program& program);

    QString log() const { return readFile(logFile); }
    void awaitLog(const QString& text, qsizetype times = 1) const;
    QString modFolder(const QString& id) const { return sample->gameFolder() + "mods/" + id + '/'; }
    /// A mod's record in "mods.json".
    QJsonObject cached(const QString& id) const;

    /// What the executable is started with, if it is not run directly.
    QStringList runner;
    QString executable = QORDA_PROGRAM;
    QString logFile = dataFolder + "qorda.log";
    std::optional<sample::Installation> sample;
    std::optional<Desktop> desktop;
};

} // namespace qorda::test
