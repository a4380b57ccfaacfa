#include "app/window_placement.h"

#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "ui/module_windowMain.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace qorda::main {
namespace {

constexpr int storedColumns = 6;

int storedPixels(const QString& group, const QString& key)
{
    constexpr qint64 farthest = 100'000;
    return static_cast<int>(std::clamp(settings::getInteger(group, key), -farthest, farthest));
}

/// A window that touches an edge does not count.
bool liesInside(const QRect& window, const QRect& desktop)
{
    return desktop.left() < window.left() && window.right() < desktop.right() &&
           desktop.top() < window.top() && window.bottom() < desktop.bottom();
}

void placeWindow(QWidget& window)
{
    debugger::add("main::init() - Set main window location");
    const QRect stored(storedPixels("window", "x"), storedPixels("window", "y"),
                       storedPixels("window", "width"), storedPixels("window", "height"));

    const QList<QScreen*> desktops = QGuiApplication::screens();
    if (desktops.isEmpty()) {
        debugger::add("main::init() - Error: Cannot find Desktop!");
        program::end(program::Outcome::failure);
    }

    const auto desktop = std::ranges::find_if(desktops, [&](const QScreen* screen) {
        return stored.isValid() && liesInside(stored, screen->geometry());
    });
    if (desktop == desktops.end()) {
        debugger::add("main::init() - window location not valid");
        debugger::add("main::init() - center main window on primary desktop");
        const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint centred = primary.center() - window.rect().center();
        window.move(std::max(centred.x(), primary.left()), std::max(centred.y(), primary.top()));
        return;
    }

    debugger::add("main::init() - window location valid on desktop #", desktop - desktops.begin());
    debugger::add("main::init() - set window location: (", stored.x(), ", ", stored.y(), ", ", stored.width(),
                  ", ", stored.height(), ")");
    window.resize(stored.size());
    window.move(stored.topLeft());
}

} // namespace

void restorePlacement()
{
    placeWindow(*windowMain::window);

    QList<int> widths;
    for (int column = 0; column < storedColumns; ++column)
        widths.append(storedPixels("columns", QString::number(column)));
    windowMain::setColumnWidths(widths);
}

void savePlacement()
{
    const QWidget& window = *windowMain::window;
    settings::setInteger("window", "x", window.x());
    settings::setInteger("window", "y", window.y());
    settings::setInteger("window", "width", window.width());
    settings::setInteger("window", "height", window.height());
    for (int column = 0; column < storedColumns; ++column)
        settings::setInteger("columns", QString::number(column), windowMain::getColumnWidth(column));
}

} // namespace qorda::main
