#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

/// Window layouts as documents. The widgets are made from them in "ui/layout_builder.h".
namespace qorda::layout {

struct Node {
    QString tag;
    QHash<QString, QString> attributes;
    std::vector<Node> children;

    /// The first node, this one or one below it, whose attribute has the value; null when there is none.
    Node* find(const QString& attribute, const QString& value);
    const Node* find(const QString& attribute, const QString& value) const;
};

/// The root element; none when the text is not well-formed XML.
std::optional<Node> parse(const QByteArray& xml);

/// The built-in document "resources/layouts/<name>.xml".
std::optional<Node> load(const QString& name);

} // namespace qorda::layout

namespace qorda::misc {

/// Removes the node's children; its attributes stay.
void clearXMLNode(layout::Node& node);

} // namespace qorda::misc
