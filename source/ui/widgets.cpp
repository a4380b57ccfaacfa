/*
 * Helpers that connect, filter, shorten and colour things for the windows. Handlers are tied to
 * the widget that they serve, so they end with it and need no clean-up by the caller. Dropping is
 * built on the general event filter, and tool tips on the function that shortens text.
 */
#include "ui/widgets.h"

#include "foundation/module_images.h"
#include "foundation/module_misc.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qorda::widgets {
namespace {

class EventFilter : public QObject {
public:
    // The target becomes the parent, so the filter lives exactly as long as what it watches.
    EventFilter(QObject* target, std::function<bool(QEvent&)> filter)
        : QObject(target), m_filter(std::move(filter))
    {
    }

    bool eventFilter(QObject* /*target*/, QEvent* event) override { return m_filter(*event); }

private:
    std::function<bool(QEvent&)> m_filter;
};

bool isDark(const QColor& colour)
{
    return qGray(colour.rgb()) < 128;
}

} // namespace

void onClick(const QWidget* window, const QString& button, const std::function<void()>& handler)
{
    QObject::connect(find<QAbstractButton>(window, button), &QAbstractButton::clicked, window, handler);
}

void onDoubleClick(QAbstractItemView* list, const std::function<void()>& handler)
{
    QObject::connect(list, &QAbstractItemView::doubleClicked, list, [handler] {
        // The signal does not tell which button was used, so the buttons held down at this moment
        // are asked.
        if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
            handler();
    });
}

void onContextMenu(QAbstractItemView* list, const std::function<void(const QPoint&)>& handler)
{
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item views report the position relative to their viewport, which headers and frames shift
    // against the list itself.
    QObject::connect(list, &QWidget::customContextMenuRequested, list,
                     [=](const QPoint& position) { handler(list->viewport()->mapToGlobal(position)); });
}

void filterEvents(QObject* target, std::function<bool(QEvent&)> filter)
{
    target->installEventFilter(new EventFilter(target, std::move(filter)));
}

void acceptDrops(QWidget* target, const std::function<bool(const QMimeData&)>& accepts,
                 const std::function<void(const QMimeData&)>& drop)
{
    target->setAcceptDrops(true);
    filterEvents(target, [=](QEvent& event) {
        if (event.type() != QEvent::DragEnter && event.type() != QEvent::DragMove &&
            event.type() != QEvent::Drop)
            return false;

        // Qt derives the enter and move events from the drop event, so the cast fits all three
        // types.
        auto& drag = static_cast<QDropEvent&>(event);
        // After a move, the file manager would delete the player's file.
        drag.setDropAction(Qt::CopyAction);
        // setDropAction() falls back to the default action if the source offers no copy; hence the
        // action is read back, and such a drag is refused.
        drag.setAccepted(drag.dropAction() == Qt::CopyAction && accepts(*drag.mimeData()));
        if (drag.isAccepted() && event.type() == QEvent::Drop)
            drop(*drag.mimeData());
        // A refused drag counts as handled too, so the target's own drop handling does not see it.
        return true;
    });
}

QStringList localFiles(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QString literal(QString text)
{
    return text.replace(u'&', "&&");
}

QString plainToolTip(const QString& text)
{
    // Only a tool tip in HTML is wrapped.
    constexpr qsizetype longestLine = 120;
    constexpr qsizetype longestToolTip = 4000;
    const bool needsHtml = text.size() > longestLine || Qt::mightBeRichText(text);
    // Shortened before the conversion, so the cut cannot fall inside a tag or an entity.
    return needsHtml ? Qt::convertFromPlainText(shortened(text, longestToolTip), Qt::WhiteSpaceNormal) : text;
}

QString singleLine(const QString& text)
{
    constexpr qsizetype longestLine = 1000;
    // Cutting first bounds the work of the replacements. A CR LF becomes two spaces.
    return text.left(longestLine).replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
}

QString shortened(const QString& text, qsizetype longest)
{
    return text.size() > longest ? text.first(longest) + u'…' : text;
}

QFont headingFont(double factor)
{
    // A default size of 9 with a factor of 1.5 gives 13.5, which is rounded to 14.
    return {misc::getDefaultFontName(), static_cast<int>(std::lround(misc::getDefaultFontSize() * factor)),
            QFont::Bold};
}

QColor readableOn(const QColor& background, QColor text)
{
    constexpr int lightEnough = 160;
    constexpr int step = 8;
    // Each pass adds 8 to the lightness and keeps the hue. Black on a dark background reaches grey
    // 160 after 20 passes. The loop must end, because a lightness of 255 is white, whose grey
    // value is 255.
    while (isDark(background) && qGray(text.rgb()) < lightEnough)
        text = QColor::fromHsl(text.hslHue(), text.hslSaturation(), std::min(text.lightness() + step, 255));
    return text.toRgb();
}

QIcon icon(const QString& key)
{
    return QPixmap::fromImage(images::images.value(key));
}

void showImage(QLabel* label, const QImage& image)
{
    label->setPixmap(QPixmap::fromImage(image));
}

void selectRow(QAbstractItemView* list, int row)
{
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace qorda::widgets
