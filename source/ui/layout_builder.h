#pragma once

#include "foundation/layout.h"

#include <QString>

class QWidget;

/// Turns a `<window>` of "resources/layouts/" into widgets.
///
/// Containers: `vbox`, `hbox` and `grid` (with `columns`), `frame`, a plain `container`, `panel` with its
/// `tab`s, `scrollarea`. A box's `grow` is the child, counted from 1, that gets the extra room, or "equal";
/// for a grid it is the column. `margin` is one number, or four from the left clockwise; `spacing`, and in a
/// grid `rowspacing`, is the room between children. A `scrollarea` has a `direction`. `empty` is a gap, and
/// an `id` marks a box that its window fills in code. "ui/layout_controls.h" lists the controls.
///
/// A `window` with `tool` "yes" is a tool window, which has a small title bar and cannot be minimised.
///
/// Every control takes `name` (its object name), `key` and `tip` (language keys of its text and tool tip),
/// `text` (a text as it stands), `width`, `height`, `minwidth`, `minheight`, `disabled`, `invisible`, and in
/// its parent `span` and `place`. All texts are shown as plain text. The tab order is the document's.
namespace qorda::layout {

struct Outcome {
    QString error;

    explicit operator bool() const { return error.isEmpty(); }
};

/// Fills `window` from the definition of that name in `document`, and gives it its title and size.
[[nodiscard]] Outcome build(const Node& document, const QString& name, QWidget& window);

/// Gives a window the size that its content asks for now, within its screen and at least its layout's
/// minimum. One that has an owner is centred over it.
void fitToContent(QWidget& window);

} // namespace qorda::layout
