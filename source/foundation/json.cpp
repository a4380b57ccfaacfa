#include "foundation/json.h"

#include "foundation/files.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorda::json {
namespace {

/// Qt accepts only an object or an array as the root, so any other value is read as the element of one.
std::optional<QJsonValue> parseScalar(const QByteArray& bytes)
{
    const QJsonArray wrapped = QJsonDocument::fromJson('[' + bytes + ']').array();
    if (wrapped.size() != 1)
        return std::nullopt;
    return wrapped.first();
}

qint64 truncated(double number)
{
    constexpr double largestExact = 0x1p63 - 1024;
    return static_cast<qint64>(std::clamp(number, -largestExact, largestExact));
}

} // namespace

Parsed parse(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isObject())
        return {document.object(), {}};
    if (document.isArray())
        return {document.array(), {}};
    if (error.error == QJsonParseError::IllegalValue)
        return {parseScalar(bytes), error.errorString()};
    return {std::nullopt, error.errorString()};
}

Parsed parseFile(const QString& file)
{
    // An index can be so large that copying it takes as long as parsing it.
    const auto bytes = platform::readFile(files::toPath(file));
    if (!bytes)
        return {std::nullopt, "cannot read the file"};
    return parse(QByteArray::fromRawData(bytes->data(), std::ssize(*bytes)));
}

void read(const QJsonValue& value, QString& field)
{
    field = value.toString();
}

void read(const QJsonValue& value, qint64& field)
{
    field = value.isBool() ? qint64{value.toBool()} : value.toInteger(truncated(value.toDouble()));
}

void read(const QJsonValue& value, double& field)
{
    field = value.isBool() ? static_cast<double>(value.toBool()) : value.toDouble();
}

void read(const QJsonValue& value, bool& field)
{
    field = value.toBool() || value.toDouble() != 0;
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
    constexpr double largest = std::numeric_limits<double>::max();
    return std::isnan(field) ? 0 : std::clamp(field, -largest, largest);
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
