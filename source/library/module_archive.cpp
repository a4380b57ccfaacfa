#include "library/module_archive.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <optional>

namespace qorda::archive {
namespace {

/// Never ask a question, take no name for a wildcard, and report in UTF-8 without a progress display.
const QStringList commonSwitches = {"-y", "-spd", "-sccUTF-8", "-bd"};

/// After this no name is taken for a switch or a list file.
const QString endOfSwitches = "--";

/// With any password at all, an encrypted archive fails instead of asking for one.
const QString noPassword = "-pnone";

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

std::vector<platform::FolderEntry> entriesOf(const platform::Path& folder)
{
    return platform::listFolder(folder).value_or(std::vector<platform::FolderEntry>());
}

void logOutput(const char* procedure, QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    debugger::add(procedure, " -| ", QString::fromUtf8(line));
}

/// The exit code; none when the program could not be started.
std::optional<int> runSevenZip(const char* procedure, const QStringList& arguments, const QString& folder)
{
    const QString program = files::fromPath(platform::findSevenZip(files::toPath(absolute("7z"))));
    debugger::add(procedure, " - {", program, " ", arguments.join(u' '), "}");

    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        debugger::add(procedure, " - Error: could not start program");
        return std::nullopt;
    }

    while (process.waitForReadyRead(-1)) {
        while (process.canReadLine())
            logOutput(procedure, process.readLine());
    }
    process.waitForFinished(-1);
    while (!process.atEnd())
        logOutput(procedure, process.readLine());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

/// Some packers on Windows part folders with a backslash. Where that is no separator, 7-Zip puts their whole
/// archive flat into the target, each entry with its path for a name.
void unfoldWindowsPaths(const platform::Path& target)
{
    for (const auto& entry : entriesOf(target)) {
        auto name = entry.name.native();
        std::ranges::replace(name, '\\', '/');
        const platform::Path path(name);
        if (path == entry.name || path.has_root_path() ||
            std::find(path.begin(), path.end(), "..") != path.end())
            continue;

        std::error_code ignored;
        std::filesystem::create_directories((target / path).parent_path(), ignored);
        if (!platform::rename(target / entry.name, target / path) &&
            entry.kind == platform::EntryKind::folder)
            std::filesystem::remove(target / entry.name, ignored);
    }
}

/// Switches that leave out the links, devices and pipes below a folder of `parent`. 7-Zip would wait for ever
/// on a pipe, and refuses to extract a zip with a link that leads outside.
QStringList exclusions(const platform::Path& parent, const platform::Path& folder)
{
    QStringList switches;
    for (const auto& entry : entriesOf(parent / folder)) {
        if (entry.isLink || entry.kind == platform::EntryKind::other)
            switches.append("-x!" + files::fromPath(folder / entry.name));
        else if (entry.kind == platform::EntryKind::folder)
            switches.append(exclusions(parent, folder / entry.name));
    }
    return switches;
}

bool packFolder(const QString& zip, const QString& source)
{
    // Of a link 7-Zip would pack only the link, so it gets the folder behind it, which is renamed in the zip.
    const QFileInfo real(QFileInfo(source).canonicalFilePath());
    const auto run = [&](const QStringList& command, const QStringList& names) {
        const QStringList arguments = QStringList(command)
                                      << "-tzip" << commonSwitches << endOfSwitches << zip << names;
        return runSevenZip("archive::pack()", arguments, real.path()) == 0;
    };

    const QString name = misc::getFolderName(source);
    const QStringList leftOut = exclusions(files::toPath(real.path()), files::toPath(real.fileName()));
    return !real.fileName().isEmpty() && run(QStringList{"a"} << leftOut, {real.fileName()}) &&
           (real.fileName() == name || run({"rn"}, {real.fileName(), name}));
}

} // namespace

void writeBuiltInCopy()
{
    QDir().mkdir("7z");
    for (const QString& name : QDir(":/7z").entryList(QDir::Files)) {
        const QString file = "7z/" + name;
        if (!files::exists(file) && !misc::extractBinary(file, files::builtIn(file), misc::Overwrite::no))
            debugger::add("archive::writeBuiltInCopy() - Error: could not write {", file, "}");
    }
}

bool extract(const QString& archive, const QString& target)
{
    if (!files::hasContent(archive)) {
        debugger::add("archive::extract() - Error: Cannot find archive {", archive, "}");
        return false;
    }
    if (!misc::CreateDirectory(target)) {
        debugger::add("archive::extract() - Error: Cannot create target directory {", target, "}");
        return false;
    }

    // The target is the working folder and not named in the switch, where "*" would stand for the archive.
    const QStringList arguments = QStringList{"x"} << commonSwitches << noPassword << "-o." << endOfSwitches
                                                   << absolute(archive);
    const std::optional<int> exitCode = runSevenZip("archive::extract()", arguments, target);
    if (!exitCode)
        return false;
    debugger::add("archive::extract() - exit code ", *exitCode);
    if (*exitCode != 0 || !platform::sanitiseTree(files::toPath(target)))
        return false;
    unfoldWindowsPaths(files::toPath(target));
    return true;
}

bool pack(const QString& archive, const QString& source)
{
    if (!files::isFolder(source)) {
        debugger::add("archive::pack() - Error: Cannot find source directory {", source, "}");
        return false;
    }

    const QString unfinished = absolute(archive) + unfinishedSuffix;
    // 7-Zip would add to an archive that is there.
    if (!files::remove(unfinished))
        return false;

    if (packFolder(unfinished, source) && files::replaceWith(archive, unfinished))
        return true;
    files::remove(unfinished);
    return false;
}

} // namespace qorda::archive
