#pragma once

#include "foundation/layout.h"

class QWidget;

/// The elements of a layout that hold no other widgets, with the attributes that are theirs alone:
///
///     text          align, padding, wrap, elide (the widest that it gets, in pixels)
///     image         align
///     button        default, elide
///     toolbutton, checkbox, link, colorbutton
///                   elide
///     string        password
///     table, tree   select="several"; a tree's children are its columns, each with a text and a width
///     editor (read-only), combobox, choicelist, progressbar
namespace qorda::layout {

/// A new widget without a parent; null when the element is not a control.
QWidget* makeControl(const Node& node);

} // namespace qorda::layout
