#include "foundation/layout.h"

#include "foundation/files.h"

#include <expat.h>

#include <memory>
#include <utility>

namespace qorda::layout {
namespace {

/// The elements that have begun and not ended, outermost first, behind a node that stands for the document.
using OpenElements = std::vector<Node>;

void beginElement(void* data, const XML_Char* tag, const XML_Char** attributes)
{
    Node& node = static_cast<OpenElements*>(data)->emplace_back(Node{.tag = QString::fromUtf8(tag)});
    for (; *attributes; attributes += 2)
        node.attributes.insert(QString::fromUtf8(attributes[0]), QString::fromUtf8(attributes[1]));
}

void endElement(void* data, const XML_Char* /*tag*/)
{
    OpenElements& open = *static_cast<OpenElements*>(data);
    Node finished = std::move(open.back());
    open.pop_back();
    open.back().children.push_back(std::move(finished));
}

} // namespace

const Node* Node::find(const QString& attribute, const QString& value) const
{
    if (attributes.value(attribute) == value)
        return this;
    for (const Node& child : children) {
        if (const Node* found = child.find(attribute, value))
            return found;
    }
    return nullptr;
}

Node* Node::find(const QString& attribute, const QString& value)
{
    return const_cast<Node*>(std::as_const(*this).find(attribute, value));
}

std::optional<Node> parse(const QByteArray& xml)
{
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              XML_ParserFree);
    if (!parser)
        return std::nullopt;

    OpenElements open(1);
    XML_SetUserData(parser.get(), &open);
    XML_SetElementHandler(parser.get(), beginElement, endElement);
    if (XML_Parse(parser.get(), xml.constData(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;
    return std::move(open.front().children.front());
}

std::optional<Node> load(const QString& name)
{
    return parse(files::builtIn("layouts/" + name + ".xml"));
}

} // namespace qorda::layout

void qorda::misc::clearXMLNode(layout::Node& node)
{
    node.children.clear();
}
