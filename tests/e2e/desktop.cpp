/*
 * Runs programs on a private X display and lets a test drive them by keyboard and read back what
 * they show. Each started program leads a process group that is killed and collected as a whole
 * when its object goes. A desktop first gathers an environment, then brings up the display and the
 * window manager, and starts later programs in the same environment. Questions about the screen
 * are answered from a JSON file below the root or by X tools, and waiting is done by polling such
 * answers until they fit.
 */
#include "e2e/desktop.h"

#include "foundation/files.h"
#include "support/sandbox.h"

#include <QFile>
#include <QJsonDocument>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace qorda::test {

void await(const QString& what, const std::function<bool()>& condition)
{
    if (!waitUntil(condition))
        throw std::runtime_error("waited in vain for " + what.toStdString());
}

Program::Program(const QStringList& command, const QProcessEnvironment& environment, const QString& folder)
{
    // What the program leaves behind becomes a child of this process, which can then wait for it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Runs in the child before the command does, so the group's number is the child's own process
    // number, by which the destructor reaches all members.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        // Should the test be killed, the display goes with it, and with the display all of its clients.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(folder);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Errors appear among the test's own, while standard output stays readable for awaitLine().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(command.first(), command.sliced(1));
    if (!m_process.waitForStarted(-1))
        throw std::runtime_error("cannot start " + command.first().toStdString());
    // Kept because QProcess gives 0 once the process has ended, when the group may still have
    // members.
    m_id = m_process.processId();
}

Program::~Program()
{
    // The number of a group that has died out may be somebody else's by now.
    const auto group = static_cast<pid_t>(m_id);
    // WNOWAIT only looks and collects nobody. The call fails when no child is left in the group,
    // while members that still run make it return 0.
    if (siginfo_t member{}; m_process.state() == QProcess::NotRunning &&
                            ::waitid(P_PGID, group, &member, WEXITED | WNOHANG | WNOWAIT) != 0)
        return;

    ::kill(-group, SIGKILL);
    // QProcess has to collect its own child first, or the loop below could take the exit status it
    // waits for.
    m_process.waitForFinished(-1);
    while (::waitpid(-group, nullptr, 0) > 0) {
    }
}

QByteArray Program::awaitLine()
{
    await("a line from " + m_process.program(), [this] { return m_process.canReadLine(); });
    return m_process.readLine().trimmed();
}

int Program::awaitExitCode()
{
    await("the end of " + m_process.program(), [this] { return m_process.state() == QProcess::NotRunning; });
    // A program ended by a signal has no exit code and gives -1.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int Program::awaitExitCodeOf(qint64 orphan)
{
    int state = 0;
    bool ended = false;
    // A process can be collected only once, so `ended` keeps the success should the condition be
    // asked again.
    await("the end of process " + QString::number(orphan),
          [&] { return ended = ended || ::waitpid(static_cast<pid_t>(orphan), &state, WNOHANG) == orphan; });
    return WIFEXITED(state) ? WEXITSTATUS(state) : -1;
}

Desktop::Desktop(const QString& root) : m_root(root)
{
    for (const char* name : {"PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            setVariable(name, qEnvironmentVariable(name));
    }
    setVariable("HOME", root + "home");
    setVariable("TMPDIR", root + "tmp");
    // The root ends in a slash, which is dropped here: "/tmp/a/" becomes "/tmp/a".
    setVariable("XDG_RUNTIME_DIR", root.chopped(1));
    setVariable("LANG", "C.UTF-8");
    // Without an address, a session bus would be started that nobody ends.
    setVariable("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    setVariable("QT_PLUGIN_PATH", QORDA_TEST_PLUGINS);
    setVariable("QT_QPA_GENERIC_PLUGINS", "screen_reader");

    installOpener();
    startDisplay();
    startWindowManager();
}

Desktop::~Desktop()
{
    // The display goes last, or its clients would complain.
    while (!m_programs.empty())
        m_programs.pop_back();
}

void Desktop::installOpener()
{
    const QString opener = m_root + "bin/xdg-open";
    // Each call adds its first argument as one line, which openedFiles() reads back.
    writeFile(opener, "#!/bin/sh\necho \"$1\" >> \"$TMPDIR/opened\"\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner);
    // The folder comes first, so that this script is found before an xdg-open of the system.
    setVariable("PATH", m_root + "bin:" + m_environment.value("PATH"));
    setVariable("BROWSER", opener);
}

void Desktop::startDisplay()
{
    // Displays of one number share a scratch file even from different networks, so each has that of its test.
    const QString name = ':' + QString::number(::getpid());
    // Keys do not repeat, however long a busy machine holds them. An abstract socket leaves nothing behind.
    start({"Xvfb", name, "-displayfd", "1", "-screen", "0", "1600x1200x24", "-r", "-noreset", "-nolisten",
           "tcp", "-nolisten", "unix"})
        .awaitLine();
    // Set once the display has written its number, which it does when it is ready for clients;
    // whatever starts from here on inherits it.
    setVariable("DISPLAY", name);
}

void Desktop::startWindowManager()
{
    // Openbox runs the startup command once it manages the display, so the line tells that windows
    // can be opened.
    start({"openbox", "--sm-disable", "--startup", "echo ready"}).awaitLine();
}

Program& Desktop::start(const QStringList& command, const QString& folder)
{
    return m_programs.emplace_back(command, m_environment, folder.isEmpty() ? m_root : folder);
}

QStringList Desktop::openedFiles() const
{
    // Before anything has been opened there is no file, which gives an empty list.
    return QString(files::read(m_root + "tmp/opened").value_or("")).split('\n', Qt::SkipEmptyParts);
}

QJsonObject Desktop::screen() const
{
    // Text that does not parse, such as a half-written file, gives an empty object, so a waiting
    // caller just asks again.
    const QJsonObject told = QJsonDocument::fromJson(readFile(m_root + "tmp/screen.json")).object();
    // The link is gone as soon as the process has ended, collected or not; a program under Wine has a file
    // in its place.
    const bool running =
        told.contains("alive")
            ? !told["alive"].toString().isEmpty() && QFile::exists(m_root + "tmp/" + told["alive"].toString())
            : QFile::exists("/proc/" + QString::number(told["process"].toInteger()) + "/exe");
    return running ? told : QJsonObject();
}

QStringList Desktop::texts(const QString& control) const
{
    return screen()["controls"].toObject().value(control).toVariant().toStringList();
}

void Desktop::awaitControl(const QString& control) const
{
    await("a window with " + control, [&] { return screen()["controls"].toObject().contains(control); });
}

void Desktop::awaitText(const QString& control, const QString& text) const
{
    // Part of a text is enough: "Mod" is found in "Mod list".
    await('"' + text + "\" in " + control, [&] { return !texts(control).filter(text).isEmpty(); });
}

void Desktop::awaitKeyboard() const
{
    // When xdotool fails, `true` still ends the command well, and its empty output never equals a
    // title that is not empty.
    await("the keyboard for the active window", [&] {
        const QString active = title();
        return !active.isEmpty() &&
               ask({"sh", "-c", "xdotool getwindowfocus getwindowname 2>/dev/null; true"}).trimmed() ==
                   active;
    });
}

void Desktop::press(const QString& key) const
{
    ask({"xdotool", "key", key});
}

void Desktop::focus(const QString& control) const
{
    constexpr int mostControls = 100;
    awaitControl(control);
    // The bound ends the search when Tab goes round without meeting the control.
    for (int step = 0; step < mostControls; ++step) {
        const QJsonObject before = screen();
        if (before["focus"] == control)
            return;
        press("Tab");
        // Without this wait the next step could read the old focus and press Tab once too often.
        // The identity also tells apart neighbours of the same name.
        await("Tab to leave " + before["focus"].toString(),
              [&] { return screen().value("focusIdentity") != before["focusIdentity"]; });
    }
    throw std::runtime_error("Tab does not lead to " + control.toStdString());
}

void Desktop::activate(const QString& button) const
{
    focus(button);
    press("space");
}

QString Desktop::ask(const QStringList& command) const
{
    return run("env", QStringList{"DISPLAY=" + m_environment.value("DISPLAY"), "LC_ALL=C.UTF-8"} + command);
}

QString Desktop::property(const QString& window, const QString& name) const
{
    // Only the name is cut off, so the sign after it stays: `WM_NAME = "Mods"` gives `= "Mods"`.
    return ask({"xprop", "-id", window, "-notype", name}).mid(name.size()).trimmed();
}

QRect Desktop::geometry(const QString& window) const
{
    const QString facts = ask({"xwininfo", "-id", window});
    const auto number = [&](const QString& label) {
        // Takes the rest of the line after the label, so "Width: 800" gives 800; a label that is
        // not found gives 0.
        return facts.section(label, 1).section('\n', 0, 0).toInt();
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
            number("Height:")};
}

} // namespace qorda::test
