#include "foundation/json.h"

#include "foundation/files.h"
#include "foundation/text.h"

#include <QJsonDocument>

namespace qorda::json {
namespace {

Parsed check(std::string bytes)
{
    if (bytes.starts_with(text::utf8Mark))
        bytes.erase(0, text::utf8Mark.size());

    Reader reader(bytes);
    reader.skip();
    reader.expectEnd();
    if (reader.error())
        return {std::nullopt, reader.error()};
    if (!QByteArrayView(bytes).isValidUtf8())
        return {std::nullopt, "invalid UTF8 string"};
    return {Document{std::move(bytes), reader.elements()}, {}};
}

} // namespace

Parsed parse(const QByteArray& bytes)
{
    return check(bytes.toStdString());
}

Parsed parseFile(const QString& file)
{
    auto bytes = platform::readFile(files::toPath(file));
    if (!bytes)
        return {std::nullopt, "cannot read the file"};
    return check(std::move(*bytes));
}

void read(Reader& reader, QString& field)
{
    field = reader.text();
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
