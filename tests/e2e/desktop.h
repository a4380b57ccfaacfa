#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QRect>

#include <functional>
#include <list>

namespace qorda::test {

/// Waits for the condition. A journey cannot go on without it, so this throws when it does not come.
void await(const QString& what, const std::function<bool()>& condition);

/// A program in a process group of its own, which is ended with this object: so are the processes that the
/// program has started, even when it has ended itself.
class Program {
public:
    Program(const QStringList& command, const QProcessEnvironment& environment, const QString& folder);
    ~Program();

    qint64 id() const { return m_id; }
    QByteArray awaitLine();
    /// Negative when a signal ended it.
    int awaitExitCode();
    /// The same for a process that it has started and left behind.
    static int awaitExitCodeOf(qint64 orphan);

private:
    QProcess m_process;
    qint64 m_id = 0;
};

/// A display with a window manager and a keyboard, for the user whose "home" and "tmp" lie in `root`. Nothing
/// of the real desktop is within its reach, and what a program asks it to open is only noted.
class Desktop {
public:
    explicit Desktop(const QString& root);
    ~Desktop();

    /// For the programs started from now on.
    void setVariable(const QString& name, const QString& value) { m_environment.insert(name, value); }
    Program& start(const QStringList& command, const QString& folder = {});
    QStringList openedFiles() const;
    /// Takes the display away from under its clients.
    void endDisplay() { m_programs.pop_front(); }

    /// What the active window's program tells of it; empty without one.
    QJsonObject screen() const;
    QString title() const { return screen()["title"].toString(); }
    QString activeWindow() const { return screen()["window"].toString(); }
    /// The number of a program of Linux.
    qint64 activeProcess() const { return screen()["process"].toInteger(); }
    /// The rows of a list of the active window, or the one text of another control.
    QStringList texts(const QString& control) const;
    void awaitControl(const QString& control) const;
    void awaitText(const QString& control, const QString& text) const;

    /// Until the display hands the keys to the active window too, which may come after its program has made
    /// it active.
    void awaitKeyboard() const;
    void press(const QString& key) const;
    /// Presses Tab until the control has the focus.
    void focus(const QString& control) const;
    void activate(const QString& button) const;

    /// Runs one of the display's tools, which must succeed, and returns its output.
    QString ask(const QStringList& command) const;
    QString property(const QString& window, const QString& name) const;
    /// On the screen, without the frame.
    QRect geometry(const QString& window) const;

private:
    void installOpener();
    void startDisplay();
    void startWindowManager();

    QString m_root;
    QProcessEnvironment m_environment;
    std::list<Program> m_programs;
};

} // namespace qorda::test
