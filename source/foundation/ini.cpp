#include "foundation/ini.h"

#include "foundation/files.h"
#include "foundation/text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace qorda::ini {
namespace {

constexpr QByteArrayView byteOrderMark(text::utf8Mark);

const QRegularExpression& lineBreak()
{
    static const QRegularExpression pattern("\r\n|[\r\n]");
    return pattern;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return utf8.hasError() && !bytes.startsWith(byteOrderMark) ? QString::fromLatin1(bytes) : decoded;
}

bool sameName(const QString& one, const QString& other)
{
    return one.size() == other.size() && text::lowerAscii(one) == text::lowerAscii(other);
}

auto findGroup(auto& groups, const QString& name)
{
    return std::ranges::find_if(groups, [&](const auto& group) { return sameName(group.name, name); });
}

auto findKey(auto& lines, const QString& key)
{
    return std::ranges::find_if(lines,
                                [&](const auto& line) { return line.key && sameName(*line.key, key); });
}

} // namespace

Document::Document(const QByteArray& bytes)
{
    for (const QString& line : decode(bytes).split(lineBreak()))
        addLine(QStringView(line).trimmed());
}

void Document::addLine(QStringView line)
{
    if (line.isEmpty())
        return;

    std::vector<Line>& lines = m_groups.back().lines;
    if (line.startsWith(u';')) {
        lines.push_back({std::nullopt, line.sliced(line.startsWith(u"; ") ? 2 : 1).toString()});
    } else if (line.startsWith(u'[') && line.endsWith(u']')) {
        m_groups.push_back({line.sliced(1).chopped(1).trimmed().toString(), {}});
    } else if (const qsizetype equals = line.indexOf(u'='); equals >= 0) {
        lines.push_back(
            {line.first(equals).trimmed().toString(), line.sliced(equals + 1).trimmed().toString()});
    } else {
        lines.push_back({line.toString(), {}});
    }
}

std::optional<Document> Document::load(const QString& file)
{
    const auto bytes = files::read(file);
    if (!bytes)
        return std::nullopt;
    return Document(*bytes);
}

std::optional<QString> Document::value(const QString& group, const QString& key) const
{
    const auto section = findGroup(m_groups, group);
    if (section == m_groups.end())
        return std::nullopt;
    const auto line = findKey(section->lines, key);
    if (line == section->lines.end())
        return std::nullopt;
    return line->text;
}

void Document::setValue(const QString& group, const QString& key, const QString& value)
{
    auto section = findGroup(m_groups, group);
    if (section == m_groups.end())
        section = m_groups.insert(section, {group, {}});

    std::vector<Line>& lines = section->lines;
    const Line written{key, QString(value).replace(lineBreak(), " ")};
    if (const auto line = findKey(lines, key); line != lines.end()) {
        *line = written;
        return;
    }
    const auto lastKey =
        std::find_if(lines.rbegin(), lines.rend(), [](const Line& line) { return line.key; });
    lines.insert(lastKey == lines.rend() ? lines.end() : lastKey.base(), written);
}

QHash<QString, QString> Document::groupedValues() const
{
    QHash<QString, QString> values;
    for (auto group = m_groups.begin() + 1; group != m_groups.end(); ++group) {
        for (const Line& line : group->lines) {
            if (line.key)
                values.insert(group->name + '/' + *line.key, line.text);
        }
    }
    return values;
}

QByteArray Document::toBytes() const
{
    QString content = "\r\n";
    for (std::size_t index = 0; index < m_groups.size(); ++index) {
        if (index > 1)
            content += "\r\n";
        if (index > 0)
            content += '[' + m_groups[index].name + "]\r\n";
        for (const Line& line : m_groups[index].lines)
            content += (line.key ? *line.key + " = " : QString("; ")) + line.text + "\r\n";
    }
    return byteOrderMark.toByteArray() + content.toUtf8();
}

} // namespace qorda::ini
