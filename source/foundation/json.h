#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <tuple>

/// Records to and from JSON. A record takes part by listing its members once:
///
///     template <>
///     inline constexpr auto json::members<item> = std::tuple{Member{"id", &item::id}, ...};
///
/// Reading never fails: a member that is missing or of the wrong kind leaves its field empty or 0.
namespace qorda::json {

template <class Record, class Field>
struct Member {
    constexpr Member(const char* name, Field Record::*field) : name(name), field(field) {}

    QLatin1String name;
    Field Record::*field;
};

template <class Record>
inline constexpr std::nullptr_t members = nullptr;

template <class Type>
concept Record = !std::is_null_pointer_v<std::remove_const_t<decltype(members<Type>)>>;

struct Parsed {
    std::optional<QJsonValue> root; ///< None when the text is not JSON.
    QString error;
};

/// Any JSON value may be the root; a byte-order mark is passed over.
Parsed parse(const QByteArray& bytes);
Parsed parseFile(const QString& file);

void read(const QJsonValue& value, QString& field);
void read(const QJsonValue& value, qint64& field);
void read(const QJsonValue& value, double& field);
void read(const QJsonValue& value, bool& field);
template <Record Type>
void read(const QJsonValue& value, Type& record);

template <class Element>
void read(const QJsonValue& value, QList<Element>& list)
{
    list.clear();
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue element : array)
        read(element, list.emplaceBack());
}

template <Record Type>
void read(const QJsonValue& value, Type& record)
{
    const QJsonObject object = value.toObject();
    std::apply([&](const auto&... member) { (read(object.value(member.name), record.*member.field), ...); },
               members<Type>);
}

template <Record Type>
Type to(const QJsonValue& value)
{
    Type record;
    read(value, record);
    return record;
}

QJsonValue from(const QString& field);
QJsonValue from(qint64 field);
QJsonValue from(double field);
/// A flag is written as 0 or 1.
QJsonValue from(bool field);
template <Record Type>
QJsonObject from(const Type& record);

template <class Element>
QJsonArray from(const QList<Element>& list)
{
    QJsonArray array;
    for (const Element& element : list)
        array.append(from(element));
    return array;
}

template <Record Type>
QJsonObject from(const Type& record)
{
    QJsonObject object;
    std::apply([&](const auto&... member) { (object.insert(member.name, from(record.*member.field)), ...); },
               members<Type>);
    return object;
}

/// Pretty-printed UTF-8.
QByteArray print(const QJsonObject& object);

} // namespace qorda::json
