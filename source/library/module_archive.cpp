#include "library/module_archive.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"
#include "foundation/module_misc.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <set>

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

struct Run {
    int exitCode = 0;
    QStringList output;
};

/// The command line as a reader of the log takes it: each name after the switches in double quotes.
QString commandLine(const QString& program, const QStringList& arguments)
{
    QStringList shown;
    bool names = false;
    for (const QString& argument : arguments) {
        shown.append(names ? '"' + argument + '"' : argument);
        names = names || argument == endOfSwitches;
    }
    return program + ' ' + shown.join(u' ');
}

enum class Output : bool { logged, kept };

/// The run, whose output lines are logged as they come unless only kept; none when the program could not be
/// started.
std::optional<Run> runSevenZip(const char* procedure, const QStringList& arguments, const QString& folder,
                               Output output = Output::logged)
{
    const QString program = files::fromPath(platform::findSevenZip(files::toPath(absolute("7z"))));
    debugger::add(procedure, " - {", commandLine(program, arguments), "}");

    Run run;
    const auto logOutput = [&](QByteArray line) {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        run.output.append(QString::fromUtf8(line));
        if (output == Output::logged)
            debugger::add(procedure, " -| ", run.output.last());
    };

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
            logOutput(process.readLine());
    }
    process.waitForFinished(-1);
    while (!process.atEnd())
        logOutput(process.readLine());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

const QString linkLeftOut = "ERROR: Dangerous link path was ignored : ";
/// Windows lets only some users make symbolic links.
const QString linkNotMade = "ERROR: Cannot create symbolic link : ";

bool tellsOfLinkLeftOut(const QString& line)
{
    return line.startsWith(linkLeftOut) || line.startsWith(linkNotMade);
}

/// Where 7-Zip extracts an entry that its lines name by `path`, below the target: each part as it names the
/// file on disk, without the "." in front that some lines have. None for a path that leaves the target. The
/// listing and the lines of what was left out name the same entry differently on Windows, but alike here.
std::optional<platform::Path> placeOf(const QString& path)
{
    const platform::Path named = files::toPath(path);
    if (named.has_root_path())
        return std::nullopt;
    platform::Path place;
    for (const platform::Path& part : named) {
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            place /= files::toPath(
                QString::fromStdString(platform::extractedName(files::fromPath(part).toStdString())));
    }
    return place.empty() ? std::nullopt : std::optional(place);
}

/// Where the archive's entries that are links are extracted. Of several entries in one place, the last is
/// the one that is extracted.
std::set<platform::Path> linksIn(const QString& archive)
{
    static const QRegularExpression linkMode(R"((^|\s)l[-rwxsStT]{9}$)");
    const QStringList arguments = QStringList{"l", "-slt", "-ba"} << commonSwitches << noPassword
                                                                  << endOfSwitches << absolute(archive);
    // Each entry takes a dozen lines, which would fill the log.
    const std::optional<Run> run = runSevenZip("archive::extract()", arguments, {}, Output::kept);
    if (!run || run->exitCode != 0) {
        debugger::add("archive::extract() - ERROR: cannot list the links, whose empty files stay");
        return {};
    }

    const QString path = "Path = ";
    std::set<platform::Path> links;
    std::optional<platform::Path> entry;
    for (const QString& line : run->output) {
        if (line.startsWith(path)) {
            entry = placeOf(line.sliced(path.size()));
            if (entry)
                links.erase(*entry);
        } else if (const qsizetype equals = line.indexOf(" = "); equals > 0 && entry) {
            const QStringView property = QStringView(line).first(equals);
            const QStringView value = QStringView(line).sliced(equals + 3);
            if (((property == u"Symbolic Link" || property == u"Hard Link") && !value.isEmpty()) ||
                (property == u"Attributes" && linkMode.match(value).hasMatch()))
                links.insert(*entry);
        }
    }
    return links;
}

/// 7-Zip puts an empty file where it left out a link. The line of a dangerous link gives the link's name and
/// target, that of a link which it could not make the system's reason and then the name; each may hold the
/// " : " between them, so only a part that names the place of one of the archive's links is taken for its
/// name. An empty file of the archive may be named as any other part.
void removeLinksLeftOut(const QStringList& output, const platform::Path& target,
                        const std::set<platform::Path>& links)
{
    constexpr qsizetype separator = 3;
    const auto removeIfLink = [&](const QString& name) {
        const std::optional<platform::Path> place = placeOf(name);
        if (!place || !links.contains(*place))
            return;
        const QFileInfo file(files::fromPath(target / *place));
        if (!file.isSymLink() && file.isFile() && file.size() == 0)
            files::remove(file.filePath());
    };
    for (const QString& line : output) {
        if (line.startsWith(linkLeftOut)) {
            const QString told = line.sliced(linkLeftOut.size());
            for (qsizetype end = told.indexOf(" : "); end > 0; end = told.indexOf(" : ", end + 1))
                removeIfLink(told.first(end));
        } else if (line.startsWith(linkNotMade)) {
            const QString told = line.sliced(linkNotMade.size());
            for (qsizetype start = told.indexOf(" : "); start >= 0; start = told.indexOf(" : ", start + 1))
                removeIfLink(told.sliced(start + separator));
        }
    }
}

/// Whether all that went wrong is that 7-Zip left out links, and ended with code 2: those whose paths hold a
/// "." or "..", which it leaves out even where they lead into the mod, and those that the system did not let
/// it make. Any other error, or a count that the lines left out do not explain, is a failure.
bool onlyLinksLeftOut(const Run& run)
{
    constexpr int fatalError = 2;
    static const QRegularExpression count(R"(^Sub items Errors: (\d+)$)");
    static const QRegularExpression trouble(R"(^(ERROR|WARNING|Open |Can't|(\w+ )*(Errors|Warnings):))");
    if (run.exitCode != fatalError)
        return false;

    const qsizetype links = std::ranges::count_if(run.output, tellsOfLinkLeftOut);
    bool counted = false;
    for (const QString& line : run.output) {
        if (const QRegularExpressionMatch match = count.match(line); match.hasMatch()) {
            if (match.captured(1).toLongLong() != links)
                return false;
            counted = true;
        } else if (trouble.match(line).hasMatch() && !tellsOfLinkLeftOut(line) &&
                   line != "Archives with Errors: 1") {
            return false;
        }
    }
    return links > 0 && counted;
}

/// Where a backslash is a separator, 7-Zip writes U+F05C for a backslash in a name that comes from Unix, as
/// other programs that bring such names to Windows do.
constexpr auto backslashInName =
    static_cast<platform::Path::value_type>(platform::Path::preferred_separator == '\\' ? 0xF05C : '\\');

/// Some packers on Windows part folders with a backslash. Where that is no separator, or where the archive
/// says that it was made on Unix, 7-Zip puts their whole archive flat into the target, each entry with its
/// path for a name.
void unfoldWindowsPaths(const platform::Path& target)
{
    for (const auto& entry : entriesOf(target)) {
        auto name = entry.name.native();
        std::ranges::replace(name, backslashInName, '/');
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
        const std::optional<Run> ran = runSevenZip("archive::pack()", arguments, real.path());
        return ran && ran->exitCode == 0;
    };

    if (real.fileName().isEmpty()) {
        debugger::add("archive::pack() - Error: Cannot find source directory {", source, "}");
        return false;
    }
    const QString name = misc::getFolderName(source);
    const QStringList leftOut = exclusions(files::toPath(real.path()), files::toPath(real.fileName()));
    return run(QStringList{"a"} << leftOut, {real.fileName()}) &&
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
    const std::optional<Run> run = runSevenZip("archive::extract()", arguments, target);
    if (!run)
        return false;
    debugger::add("archive::extract() - exit code ", run->exitCode);
    if (onlyLinksLeftOut(*run)) {
        debugger::add("archive::extract() - links are not extracted; the rest is whole");
        removeLinksLeftOut(run->output, files::toPath(target), linksIn(archive));
    } else if (run->exitCode != 0) {
        return false;
    }
    if (!platform::sanitiseTree(files::toPath(target)))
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
    if (!files::remove(unfinished)) {
        debugger::add("archive::pack() - Error: Cannot delete {", unfinished, "}");
        return false;
    }

    if (!packFolder(unfinished, source)) {
        files::remove(unfinished);
        return false;
    }
    if (!files::replaceWith(archive, unfinished)) {
        debugger::add("archive::pack() - Error: Cannot replace archive {", archive, "}");
        files::remove(unfinished);
        return false;
    }
    return true;
}

} // namespace qorda::archive
