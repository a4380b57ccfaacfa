#pragma once

#include "support/game.h"
#include "support/web_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qorda::test {

inline const QString loaded = "Repositories loaded";
inline const QString loadFailed = "Failed to load repositories";
inline const QString downloadFinished = "Download finished";
inline const QString tooManyDownloads = "Too many downloads, please try again later";
QString downloadFailed(qint64 id);

/// What is logged while `work` runs.
QString logOf(const std::function<void()>& work);

/// A program with a loaded, empty library, whose home server has no documents yet. The mod with the id 7 is
/// called "Mod 7", and its archive installs "author_mod7_1".
class OnlineTest : public GameTest {
protected:
    OnlineTest();

    static QString folderOf(qint64 id);
    /// The records of a mod index.
    static QJsonObject fileRecord(qint64 fileId, const QString& address, const QString& name = {});
    static QJsonObject modRecord(qint64 id, const QJsonArray& files = {});

    static QJsonObject link(const QString& address, qint64 age = 0, const QString& enc = {});
    static QByteArray mainIndex(const QJsonArray& links, qint64 newestBuild = 0);
    static QByteArray modIndex(const QJsonArray& mods, const QString& source = "doduze");

    QByteArray archiveOf(qint64 id) const;
    /// Serves the mod's archive as "/<id>.zip" and returns its address.
    QString serveArchive(qint64 id);

    /// Serves and loads one index of the source "doduze".
    void offer(const QJsonArray& mods);

    /// These return the status that the repository row ends with.
    QString waitForLoader();
    QString load();
    QString download(const QString& link);
    /// Returns once the download's install job has succeeded too.
    void install(const QString& link);

    /// The values that the repository row has been given since the last `load` or `download`.
    QList<int> barValues() const;

    WebServer server;
    const QString downloads = game + "QORDA/download/";
};

} // namespace qorda::test
