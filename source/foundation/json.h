#pragma once

#include "foundation/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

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
    /// Read by a function of its own, in place of `read`.
    constexpr Member(const char* name, Field Record::*field, void (*readWith)(Reader&, Field&))
        : name(name), field(field), readWith(readWith)
    {
    }

    std::string_view name;
    Field Record::*field;
    void (*readWith)(Reader&, Field&) = nullptr;
};

template <class Record>
inline constexpr std::nullptr_t members = nullptr;

template <class Type>
concept Record = !std::is_null_pointer_v<std::remove_const_t<decltype(members<Type>)>>;

/// A text that has been found to be JSON.
struct Document {
    /// With room beyond its end for the parser, which reads ahead. A copy of the string has none: parse the
    /// text again instead.
    std::string text;
    /// Of all its arrays together. Two bytes make an element and each element a whole record, so look at this
    /// before reading a stranger's document.
    qint64 elements = 0;
    std::optional<LongestList> longestList;

    bool isObject() const;
    simdjson::padded_string_view padded() const { return simdjson::padded_string_view(text); }
    /// Gives the memory of this stretch of the text back to the system, as far as it fills whole pages, where
    /// the text is read no more. It may then hold NULs there.
    void discard(std::size_t from, std::size_t to);
};

struct Parsed {
    std::optional<Document> root; ///< None when the text is not JSON.
    QString error;
};

/// Any JSON value may be the root; a byte-order mark is passed over.
Parsed parse(const QByteArray& bytes);
Parsed parseFile(const QString& file);

/// The same document with its longest list empty.
Document withoutLongestList(const Document& document);

/// Reads the elements of a document's longest list in parts, each as the elements of an array of its own, so
/// that the parser is no larger than a part. Each thread that reads has one of its own.
class ListReader {
public:
    explicit ListReader(const Document& document) : m_document(document) {}

    /// Calls `read` with the position of each element from `from` up to `to`. False when they took more than
    /// `budget` bytes of the heap, or their readers gave up; `spent` is what they took.
    bool read(qsizetype from, qsizetype to, qint64 budget, qint64& spent,
              const std::function<void(Reader&, qsizetype)>& read);

private:
    const Document& m_document;
    simdjson::ondemand::parser m_parser;
    std::string m_part;
};

/// What one block of `bytes` takes from the heap, with the allocator's own share.
constexpr qint64 heapCost(qint64 bytes)
{
    constexpr qint64 allocatorShare = 8;
    constexpr qint64 alignment = 16;
    constexpr qint64 smallest = 32;
    return std::max(smallest, (bytes + allocatorShare + alignment - 1) / alignment * alignment);
}

/// What the characters of a text take, beside the text itself.
qint64 heapCost(const QString& text);

/// The most that parsing a text of so many bytes and reading its records take from the heap beside the
/// records: the text, its copy for the parser and the parser's own index and buffer.
constexpr qint64 heapWhileReading(qint64 textBytes)
{
    constexpr qint64 perByte = 7;
    constexpr qint64 parser = qint64{1} << 20;
    return perByte * textBytes + parser;
}

void read(Reader& reader, QString& field);
void read(Reader& reader, qint64& field);
void read(Reader& reader, double& field);
void read(Reader& reader, bool& field);
template <Record Type>
void read(Reader& reader, Type& record);

/// Each time the list grows, the whole of its new block is counted: while the elements move, the old one is
/// still there, and all blocks together are less than twice the last.
template <class Element>
void readList(Reader& reader, QList<Element>& list, void (*readElement)(Reader&, Element&))
{
    constexpr qint64 header = 16;
    list.clear();
    reader.forEachElement([&] {
        const qsizetype capacity = list.capacity();
        readElement(reader, list.emplaceBack());
        if (list.capacity() != capacity)
            reader.spend(heapCost(header + list.capacity() * qint64{sizeof(Element)}));
    });
}

template <class Element>
void read(Reader& reader, QList<Element>& list)
{
    readList<Element>(reader, list, [](Reader& inner, Element& element) { read(inner, element); });
}

/// An object whose members may have any names.
template <class Element>
void read(Reader& reader, QMap<QString, Element>& map)
{
    // A node of the tree beneath the map: three links and a colour beside the pair.
    constexpr qint64 links = 4 * sizeof(void*);
    map.clear();
    reader.forEachMember([&](std::string_view name) {
        const QString key = QString::fromUtf8(name);
        reader.spend(heapCost(links + qint64{sizeof(std::pair<const QString, Element>)}) + heapCost(key));
        read(reader, map[key]);
    });
}

template <Record Type>
void read(Reader& reader, Type& record)
{
    std::apply([&](const auto&... member) { ((record.*member.field = {}), ...); }, members<Type>);
    reader.forEachMember([&](std::string_view name) {
        const auto readIfNamed = [&](const auto& member) {
            if (member.name != name)
                return false;
            if (member.readWith)
                member.readWith(reader, record.*member.field);
            else
                read(reader, record.*member.field);
            return true;
        };
        if (!std::apply([&](const auto&... member) { return (readIfNamed(member) || ...); }, members<Type>))
            reader.skip();
    });
}

template <class Type>
void read(const Document& document, Type& target)
{
    readRoot(document.padded(), [&](Reader& reader) { read(reader, target); });
}

template <class Type>
Type to(const Document& document)
{
    Type target;
    read(document, target);
    return target;
}

/// None when the records would take more than `budget` bytes of the heap, or their readers gave up; `spent`
/// is what they take.
template <class Type>
std::optional<Type> to(const Document& document, qint64 budget, qint64& spent)
{
    std::optional<Type> target(std::in_place);
    bool isOver = false;
    readRoot(document.padded(), [&](Reader& reader) {
        reader.setBudget(budget);
        read(reader, *target);
        spent = reader.spent();
        isOver = reader.isOverBudget();
    });
    if (isOver)
        target.reset();
    return target;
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
    std::apply(
        [&](const auto&... member) {
            (object.insert(QLatin1String(member.name.data()), from(record.*member.field)), ...);
        },
        members<Type>);
    return object;
}

/// Pretty-printed UTF-8.
QByteArray print(const QJsonObject& object);

/// One member of an object that is printed member by member.
using NamedValue = std::pair<QString, QJsonValue>;

/// What `print` makes of the object with these members, made one member at a time, so that the tree of a
/// large object is never held whole. Keys that do not ascend, as an object orders them, make the whole tree
/// after all.
QByteArray printMembers(qsizetype count, const std::function<NamedValue(qsizetype)>& member);

} // namespace qorda::json
