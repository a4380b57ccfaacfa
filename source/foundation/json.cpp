#include "foundation/json.h"

#include "foundation/files.h"
#include "foundation/text.h"

#include <QJsonDocument>

namespace qorda::json {
namespace {

Parsed check(std::string_view bytes)
{
    if (bytes.starts_with(text::utf8Mark))
        bytes.remove_prefix(text::utf8Mark.size());

    simdjson::padded_string text(bytes);
    const Checked checked = isJson(text);
    if (checked.error)
        return {std::nullopt, checked.error};
    return {Document{std::move(text), checked.elements}, {}};
}

} // namespace

bool Document::isObject() const
{
    const std::string_view content(text.data(), text.size());
    const std::size_t first = content.find_first_not_of(" \t\n\r");
    return first != std::string_view::npos && content[first] == '{';
}

Parsed parse(const QByteArray& bytes)
{
    return check(std::string_view(bytes.constData(), bytes.size()));
}

Parsed parseFile(const QString& file)
{
    auto bytes = platform::readFile(files::toPath(file));
    if (!bytes)
        return {std::nullopt, "cannot read the file"};
    return check(*bytes);
}

qint64 heapCost(const QString& text)
{
    constexpr qint64 header = 16;
    return text.isDetached() ? heapCost(header + (text.capacity() + 1) * qint64{sizeof(QChar)}) : 0;
}

void read(Reader& reader, QString& field)
{
    field = reader.text();
    reader.spend(heapCost(field));
}

void read(Reader& reader, qint64& field)
{
    field = reader.integer();
}

void read(Reader& reader, double& field)
{
    field = reader.decimal();
}

void read(Reader& reader, bool& field)
{
    field = reader.decimal() != 0;
}

QJsonValue from(const QString& field)
{
    return field;
}

QJsonValue from(qint64 field)
{
    return field;
}

QJsonValue from(double field)
{
    // JSON has no infinity; written as null, an unbounded range would come back as 0.
    return text::nearestFinite(field);
}

QJsonValue from(bool field)
{
    return field ? 1 : 0;
}

QByteArray print(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace qorda::json
