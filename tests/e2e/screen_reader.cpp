// A plug-in that Qt loads into the program under test. It changes nothing there: like a screen reader it
// tells what the active window shows and where the focus is, so that a test can find its way with the
// keyboard whatever the arrangement of the controls. What it tells is kept in "screen.json" in the temporary
// folder.

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qorda::test {
namespace {

constexpr std::chrono::milliseconds glancePeriod(20);

/// The first column of a list, or the one text of another control.
QJsonArray textsOf(const QWidget& control)
{
    const auto* list = qobject_cast<const QAbstractItemView*>(&control);
    if (!list)
        return {control.property("text").toString() + control.property("currentText").toString()};

    QJsonArray rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows.append(list->model()->index(row, 0).data().toString());
    return rows;
}

#ifdef _WIN32
/// Under Wine a Windows program cannot learn its number on Linux, as the server of the prefix opens Linux's
/// files for it, and so even "/proc/self" names the server. The process tells instead that it runs by a file
/// that the system deletes as soon as the process ends, however it ends; its children do not inherit it.
QString lifeSign()
{
    static const QString name = [] {
        const QString file = QStringLiteral("screen-%1.alive").arg(QApplication::applicationPid());
        const HANDLE kept =
            ::CreateFileW(QDir::toNativeSeparators(QDir::temp().filePath(file)).toStdWString().c_str(),
                          GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        return kept == INVALID_HANDLE_VALUE ? QString() : file;
    }();
    return name;
}
#endif

/// How the test learns whether the process that told it still runs.
QJsonObject processOfScreen()
{
#ifdef _WIN32
    return {{"alive", lifeSign()}};
#else
    return {{"process", QApplication::applicationPid()}};
#endif
}

QJsonObject readScreen()
{
    const QWidget* window = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    if (!window)
        return {};

    QJsonObject controls;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isVisible() && control->window() == window)
            controls.insert(control->objectName(), textsOf(*control));
    }
    QJsonObject screen = processOfScreen();
    screen.insert("window", QString::number(window->internalWinId()));
    screen.insert("title", window->windowTitle());
    screen.insert("focus", focus ? focus->objectName() : QString());
    screen.insert("focusIdentity", QString::number(reinterpret_cast<quintptr>(focus)));
    screen.insert("controls", controls);
    return screen;
}

void publish(const QJsonObject& screen)
{
    const QString name = QDir::temp().filePath("screen.json");
    QFile draft(name + ".new");
    if (!draft.open(QIODevice::WriteOnly) || draft.write(QJsonDocument(screen).toJson()) <= 0 ||
        !draft.flush())
        return;
    // Windows renames neither an open file nor onto one, unless it is asked to replace it.
    draft.close();
    std::error_code ignored;
    std::filesystem::rename(draft.fileName().toStdU16String(), name.toStdU16String(), ignored);
}

} // namespace

class ScreenReader : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "screen_reader.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        auto* timer = new QTimer;
        connect(timer, &QTimer::timeout, timer, [told = QJsonObject()]() mutable {
            if (const QJsonObject screen = readScreen(); std::exchange(told, screen) != screen)
                publish(screen);
        });
        // Plug-ins are loaded before there is anything that could drive a timer.
        QMetaObject::invokeMethod(
            timer, [timer] { timer->start(glancePeriod); }, Qt::QueuedConnection);
        return timer;
    }
};

} // namespace qorda::test

#include "screen_reader.moc"
