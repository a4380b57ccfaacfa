#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace qorda::sample {

/// Whether the settings name the game folder, or the program has to find it as on its first start.
enum class GamePath { stored, unknown };

/// A copy of the sample in a home of its own, with the repository served on a free loopback port for as long
/// as the object lives. Folders are absolute and end in a separator.
class Installation {
public:
    /// Fills `folder`, which stays the caller's to delete. Throws `std::runtime_error` when that fails.
    explicit Installation(const QString& folder, GamePath gamePath = GamePath::stored);
    ~Installation();

    QString home() const { return m_root + "home/"; }
    QString dataFolder() const { return home() + ".qorda/"; }
    QString gameFolder() const { return steamFolder() + "steamapps/common/Velmora/"; }
    QString packFile() const { return home() + "starter-pack.vlmmp"; }
    /// One of the repository's archives, such as "valley_bus".
    QString archive(const QString& name) const { return served() + "files/" + name + ".zip"; }
    /// Without a slash at its end.
    QString serverAddress() const { return m_address; }

    /// This process's environment, changed so that a program started in it keeps to `home()`.
    QProcessEnvironment environment() const;

private:
    QString steamFolder() const { return home() + ".local/share/Steam/"; }
    QString served() const { return m_root + "server/"; }
    QString temporaryFolder() const { return m_root + "tmp/"; }

    void bindServer();
    void installGame() const;
    void writeSettings(GamePath gamePath) const;
    void publishIndexes() const;
    void publishArchives() const;
    void startServer();

    QString m_root;
    QString m_address;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

} // namespace qorda::sample
