/*
 * Turns the attribute strings of a layout node into numbers, flags, texts, alignments and margins.
 * Nothing here reports a malformed value; it quietly becomes a zero, a false or the fallback.
 */
#include "ui/layout_attributes.h"

#include "foundation/module_locale.h"

namespace qorda::layout {

int number(const Node& node, const QString& attribute, int fallback)
{
    // The fallback stands in only for a missing attribute; one that is no number gives 0.
    return node.attributes.contains(attribute) ? node.attributes.value(attribute).toInt() : fallback;
}

bool flag(const Node& node, const QString& attribute)
{
    return node.attributes.value(attribute) == "yes";
}

QString translated(const QString& key)
{
    return locale::get(key.section(u'/', 0, 0), key.section(u'/', 1)).remove(u'\r');
}

QString textOf(const Node& node)
{
    return node.attributes.contains("key") ? translated(node.attributes.value("key"))
                                           : node.attributes.value("text");
}

Qt::Alignment alignment(const Node& node, const QString& attribute, Qt::Alignment fallback)
{
    static const QHash<QString, Qt::Alignment> names = {
        {"left", Qt::AlignLeft | Qt::AlignVCenter},
        {"right", Qt::AlignRight | Qt::AlignVCenter},
        {"center", Qt::AlignCenter},
        {"top", Qt::AlignTop | Qt::AlignHCenter},
        {"middle", Qt::AlignVCenter},
    };
    return names.value(node.attributes.value(attribute), fallback);
}

QMargins margins(const Node& node)
{
    // Splitting a missing attribute still gives one empty string, so all sides are 0. Sides left
    // out take the first: "4 8" gives 4, 8, 4, 4.
    const QStringList sides = node.attributes.value("margin").split(u' ');
    const auto side = [&](int index) { return sides.value(index, sides.first()).toInt(); };
    return {side(0), side(1), side(2), side(3)};
}

} // namespace qorda::layout
