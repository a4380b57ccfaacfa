/*
 * Builds a complete sample home in one folder: game, settings, mod pack and a repository that an
 * HTTP server hands out from a thread of its own. The constructor does all the work, and its steps
 * depend on each other through `m_address` and the folders below `m_root`. Most helpers turn a
 * failure into an exception, so a constructed object has everything in place. `environment` then
 * gives the variables that lead a program into this home.
 */
#include "sample/tool/installation.h"

#include "foundation/deployment.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/module_aes.h"
#include "platform/system.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <httplib.h>

#include <filesystem>
#include <stdexcept>

namespace qorda::sample {
namespace {

// Has to end in a separator, because names are appended to it directly.
const QString sources = QStringLiteral(QORDA_SAMPLE_SOURCES);
const QString repository = sources + "repository/";
const QString loopback = "127.0.0.1";

// The task completes the message: "read x" becomes "cannot read x".
void require(bool done, const QString& task)
{
    if (!done)
        throw std::runtime_error("cannot " + task.toStdString());
}

void makeFolder(const QString& folder)
{
    require(QDir().mkpath(folder), "create " + folder);
}

QByteArray read(const QString& file)
{
    const auto content = files::read(file);
    // An empty file passes; only one that could not be read fails.
    require(content.has_value(), "read " + file);
    return *content;
}

void write(const QString& file, const QByteArray& content)
{
    // Callers may therefore name a file in a folder that does not exist yet.
    makeFolder(QFileInfo(file).path());
    require(files::replace(file, content), "write " + file);
}

// Expects none of the files in the target yet, since the copy overwrites nothing and fails on one
// that exists. Its `filesystem_error` is a `std::runtime_error` too, so callers of the constructor
// catch it like the others.
void copyFolder(const QString& from, const QString& to)
{
    makeFolder(to);
    // Windows' C++ library finds no entries in a folder whose name ends in a separator.
    copy(files::toPath(QDir::cleanPath(from)), files::toPath(QDir::cleanPath(to)),
         std::filesystem::copy_options::recursive);
}

/// Keeps the other values of a file that is already there.
void store(const QString& file, const QString& key, const QString& value)
{
    // A file that cannot be loaded counts as an empty document, so the first value creates it.
    ini::Document document = ini::Document::load(file).value_or(ini::Document());
    document.setValue("", key, value);
    write(file, document.toBytes());
}

void zip(const QString& folder, const QString& archive)
{
    QProcess sevenZip;
    // Packing "." from inside the folder keeps the folder's own name out of the archive. The path
    // of the archive has to be absolute for this, which `m_root` ensures.
    sevenZip.setWorkingDirectory(folder);
    // If 7-Zip asks something, it meets the end of its input instead of waiting for ever, as the
    // wait below has no time limit.
    sevenZip.setStandardInputFile(QProcess::nullDevice());
    sevenZip.start(files::fromPath(platform::findSevenZip(files::toPath(folder))),
                   {"a", "-tzip", archive, "."});
    // Covers a program that did not start, one that crashed and one that reported an error.
    require(sevenZip.waitForFinished(-1) && sevenZip.exitStatus() == QProcess::NormalExit &&
                sevenZip.exitCode() == 0,
            "pack " + folder + " with 7z");
}

void answerWithFile(httplib::Response& response, const QString& file, const char* type)
{
    constexpr int notFound = 404;
    // Read anew for each request; a file that cannot be read is answered with 404.
    if (const auto content = files::read(file))
        response.set_content(content->toStdString(), type);
    else
        response.status = notFound;
}

} // namespace

// The order matters. Binding comes first, as the settings and indexes contain the address with its
// port, and serving comes last, when all the files are there. `m_root` is made absolute with a
// separator at its end, on which all folder methods build.
Installation::Installation(const QString& folder, GamePath gamePath)
    : m_root(QDir(folder).absolutePath() + '/'), m_server(std::make_unique<httplib::Server>())
{
    // Loaded only if nothing has done so before, and ahead of `installGame`, which takes the Steam
    // app id from these values.
    if (deployment::values().cipherKey.isEmpty())
        deployment::load();

    bindServer();
    installGame();
    writeSettings(gamePath);
    publishIndexes();
    publishArchives();
    copyFolder(repository + "thumbnails", served() + "thumbnails");
    write(packFile(), read(sources + files::name(packFile())));
    makeFolder(temporaryFolder());
    startServer();
}

Installation::~Installation()
{
    // Stopping makes the listening call in the thread return; without it the join would never end.
    m_server->stop();
    m_thread.join();
}

QProcessEnvironment Installation::environment() const
{
    // A copy, so this process keeps its own variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // Unless it is named, the key to the display is looked for in the home.
    if (const QString key = QDir::homePath() + "/.Xauthority";
        !environment.contains("XAUTHORITY") && files::exists(key))
        environment.insert("XAUTHORITY", key);

    const std::pair<const char*, QString> folders[] = {
        {"HOME", home()},
        {"XDG_CONFIG_HOME", home() + ".config"},
        {"XDG_DATA_HOME", home() + ".local/share"},
        {"XDG_STATE_HOME", home() + ".local/state"},
        {"XDG_CACHE_HOME", home() + ".cache"},
        {"TMPDIR", temporaryFolder()},
    };
    // `cleanPath` takes off the separator that the folder methods put at the end.
    for (const auto& [name, folder] : folders)
        environment.insert(name, QDir::cleanPath(folder));

    // It would lead the desktop's tools back to the real home.
    environment.remove("KDEHOME");
    return environment;
}

void Installation::bindServer()
{
    // This also takes the place of the library's options, which let several servers share a port.
    m_server->set_socket_options([](socket_t socket) { platform::keepFromChildren(socket); });
    // The system picks a free port. From here on the port is taken, though requests are answered
    // only after `startServer`.
    const int port = m_server->bind_to_any_port(loopback.toStdString());
    require(port > 0, "listen on " + loopback);
    m_address = "http://" + loopback + ':' + QString::number(port);
}

void Installation::installGame() const
{
    copyFolder(sources + "steam", steamFolder());
    // The `installdir` in this manifest has to match the last folder of `gameFolder()`.
    write(steamFolder() + "steamapps/appmanifest_" + deployment::values().steamAppId + ".acf",
          R"("AppState" { "installdir" "Velmora" })");
}

void Installation::writeSettings(GamePath gamePath) const
{
    store(dataFolder() + "deployment.ini", "homeServer", m_address);
    // For `unknown` no path is written, which leaves the search for the game to the program.
    if (gamePath == GamePath::stored)
        store(dataFolder() + "QORDA.ini", "path", gameFolder());
}

void Installation::publishIndexes() const
{
    const auto withAddress = [this](const QString& name) {
        // The sample files hold a placeholder, because the port differs from run to run.
        return read(repository + name).replace("{server}", m_address.toUtf8());
    };
    const QByteArray mainIndex = withAddress("index.json");
    write(served() + "repository/index.json", mainIndex);

    for (const QJsonValue link : QJsonDocument::fromJson(mainIndex)["mods"].toArray()) {
        // Only the last part of the link names the file, both in the sample and in the served
        // folder.
        const QString name = files::name(link["url"].toString());
        QByteArray index = withAddress(name);
        // Enciphered after the address has gone in, since the placeholder could not be found in
        // the result.
        if (link["enc"] == "aes_1")
            require(aes::encrypt(index), "encipher " + name);
        write(served() + "repository/" + name, index);
    }
}

void Installation::publishArchives() const
{
    makeFolder(served() + "files");
    const QDir archives(repository + "archives");
    // Each subfolder becomes one archive: "valley_bus" is packed as "files/valley_bus.zip".
    for (const QString& name : archives.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        zip(archives.filePath(name), archive(name));
}

void Installation::startServer()
{
    // Serves the files by their path. The handler after it answers for the bare folder, which has
    // no file name to go by.
    m_server->set_mount_point("/", served().toStdString());
    m_server->Get("/repository/", [this](const auto&, auto& response) {
        answerWithFile(response, served() + "repository/index.json", "application/json");
    });
    m_server->Get("/repository/avatar/", [](const httplib::Request& request, auto& response) {
        // Turned into a number and back, the parameter can only name a file with a whole number:
        // "007" asks for "7.png", and text that is no number for "0.png".
        const qint64 author = QString::fromStdString(request.get_param_value("vlnetId")).toLongLong();
        answerWithFile(response, repository + "avatars/" + QString::number(author) + ".png", "image/png");
    });

    // Started after the handlers are registered, so that no request can arrive before them.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A server that does not run yet cannot be stopped.
    while (!m_server->is_running())
        std::this_thread::yield();
}

} // namespace qorda::sample
