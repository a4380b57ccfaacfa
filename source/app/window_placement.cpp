#include "app/window_placement.h"

#include "foundation/module_debugger.h"
#include "foundation/module_main.h"
#include "foundation/module_settings.h"
#include "ui/module_windowMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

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

/// Where the window was put, as long as the player has neither moved nor resized it; none after that.
std::optional<QRect> placed;

/// The window's frame, with its title bar, is as far as possible within the available area: smaller where it
/// has to be, and beside the edge that it would cross. Even the minimum size gives way, as a window larger
/// than its screen hides the bottom row of controls.
void fitInto(QWidget& window, const QRect& wanted, const QRect& available)
{
    const QRect outside = window.frameGeometry();
    const QRect inside = window.geometry();
    const QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                         outside.right() - inside.right(), outside.bottom() - inside.bottom());
    const QSize room = available.size().shrunkBy(frame).expandedTo({1, 1});
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(wanted.size().boundedTo(room));

    const QSize outer = window.size().grownBy(frame);
    const auto within = [](int start, int first, int last, int length) {
        return std::clamp(start, first, std::max(first, last + 1 - length));
    };
    window.move(within(wanted.x(), available.left(), available.right(), outer.width()),
                within(wanted.y(), available.top(), available.bottom(), outer.height()));
    placed = QRect(window.pos(), window.size());
}

/// Fits the window again once the desktop has put its frame around it, and from then on watches for the
/// player moving or resizing it.
class PlacementWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        auto& window = *static_cast<QWidget*>(watched);
        if (!m_framed && window.isVisible() && window.frameGeometry() != window.geometry()) {
            m_framed = true;
            fitInto(window, QRect(window.pos(), window.size()), window.screen()->availableGeometry());
        } else if (placed && *placed != QRect(window.pos(), window.size())) {
            placed.reset();
        }
        return false;
    }

private:
    bool m_framed = false;
};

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
        QRect centred = window.rect();
        centred.moveCenter(primary.center());
        fitInto(window, centred, primary);
        return;
    }

    debugger::add("main::init() - window location valid on desktop #", desktop - desktops.begin());
    debugger::add("main::init() - set window location: (", stored.x(), ", ", stored.y(), ", ", stored.width(),
                  ", ", stored.height(), ")");
    fitInto(window, stored, (*desktop)->availableGeometry());
}

} // namespace

void restorePlacement()
{
    QWidget& window = *windowMain::window;
    placeWindow(window);
    static auto* const watch = new PlacementWatch(&window);
    window.removeEventFilter(watch);
    window.installEventFilter(watch);

    QList<int> widths;
    for (int column = 0; column < storedColumns; ++column)
        widths.append(storedPixels("columns", QString::number(column)));
    windowMain::setColumnWidths(widths);
}

void savePlacement()
{
    // Fitted onto a smaller screen, the window keeps the place that the player gave it for a larger one.
    if (const QWidget& window = *windowMain::window;
        !placed || *placed != QRect(window.pos(), window.size())) {
        settings::setInteger("window", "x", window.x());
        settings::setInteger("window", "y", window.y());
        settings::setInteger("window", "width", window.width());
        settings::setInteger("window", "height", window.height());
    }
    for (int column = 0; column < storedColumns; ++column)
        settings::setInteger("columns", QString::number(column), windowMain::getColumnWidth(column));
}

} // namespace qorda::main
