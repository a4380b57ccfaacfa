#include "foundation/json.h"

#include "foundation/files.h"
#include "foundation/text.h"
#include "platform/system.h"

#include <QJsonDocument>

namespace qorda::json {
namespace {

/// `text` has room for the padding.
Parsed check(std::string text)
{
    if (text.starts_with(text::utf8Mark))
        text.erase(0, text::utf8Mark.size());

    const Checked checked = isJson(simdjson::padded_string_view(text));
    if (checked.error)
        return {std::nullopt, checked.error};
    return {Document{std::move(text), checked.elements, checked.longestList}, {}};
}

std::string withPadding(std::size_t size)
{
    std::string text;
    text.reserve(size + simdjson::SIMDJSON_PADDING);
    return text;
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
    std::string text = withPadding(bytes.size());
    text.assign(bytes.constData(), bytes.size());
    return check(std::move(text));
}

void Document::discard(std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    if (from < to)
        platform::discardPages(text.data() + from, to - from);
}

Document withoutLongestList(const Document& document)
{
    const LongestList& list = document.longestList.value();
    const std::string_view whole = document.text;
    const std::string_view before = whole.substr(0, list.opening + 1);
    const std::string_view after = whole.substr(list.closing);
    Document shorter{withPadding(before.size() + after.size())};
    shorter.text.append(before).append(after);
    shorter.elements = document.elements - std::ssize(list.starts);
    return shorter;
}

bool ListReader::read(qsizetype from, qsizetype to, qint64 budget, qint64& spent,
                      const std::function<void(Reader&, qsizetype)>& read)
{
    const LongestList& list = m_document.longestList.value();
    const std::string_view whole = m_document.text;
    std::size_t end = list.closing;
    if (to < std::ssize(list.starts)) {
        // Back from the next element, past the blanks, to the comma before it.
        end = list.starts[to];
        while (end > list.starts[from] && whole[end - 1] != ',')
            --end;
        end = std::max<std::size_t>(end - 1, list.starts[from]);
    }
    const std::string_view elements = whole.substr(list.starts[from], end - list.starts[from]);
    m_part.clear();
    m_part.reserve(elements.size() + 2 + simdjson::SIMDJSON_PADDING);
    m_part.append(1, '[').append(elements).append(1, ']');

    bool isOver = false;
    readRoot(m_parser, simdjson::padded_string_view(m_part), [&](Reader& reader) {
        reader.setBudget(budget);
        qsizetype position = from;
        reader.forEachElement([&] {
            if (position < to)
                read(reader, position++);
        });
        spent = reader.spent();
        isOver = reader.isOverBudget();
    });
    return !isOver;
}

Parsed parseFile(const QString& file)
{
    // Read with the padding, since a copy of a large index would take as much time and memory again.
    auto bytes = platform::readFile(files::toPath(file), INT64_MAX, simdjson::SIMDJSON_PADDING);
    if (!bytes)
        return {std::nullopt, "cannot read the file"};
    return check(std::move(*bytes));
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

QByteArray printMembers(qsizetype count, const std::function<NamedValue(qsizetype)>& member)
{
    constexpr QByteArrayView opening = "{\n";
    constexpr QByteArrayView closing = "}\n";
    QByteArray text = opening.toByteArray();
    QString previous;
    for (qsizetype index = 0; index < count; ++index) {
        const auto [key, value] = member(index);
        if (index > 0 && !(previous < key)) {
            QJsonObject whole;
            for (qsizetype again = 0; again < count; ++again) {
                const auto [name, content] = member(again);
                whole.insert(name, content);
            }
            return print(whole);
        }
        // Alone in an object, a member is printed with the indent and line end that it has among others.
        const QByteArray alone = print(QJsonObject{{key, value}});
        if (index > 0)
            text.insert(text.size() - 1, ',');
        text.append(
            QByteArrayView(alone).sliced(opening.size(), alone.size() - opening.size() - closing.size()));
        previous = key;
    }
    return text.append(closing);
}

} // namespace qorda::json
