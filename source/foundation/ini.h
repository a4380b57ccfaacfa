#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace qorda::ini {

/// A settings or language file: top-level keys, then groups, with comments and order kept through a
/// rewrite. Groups and keys match whatever the case of A to Z; the empty group name is the top level.
class Document {
public:
    Document() = default;
    /// Reads UTF-8; a text that has no byte-order mark and is not valid UTF-8 is taken as ISO 8859-1.
    explicit Document(const QByteArray& bytes);

    /// None when the file cannot be read.
    static std::optional<Document> load(const QString& file);

    std::optional<QString> value(const QString& group, const QString& key) const;
    /// Line breaks in `value` become blanks, so that it stays one value.
    void setValue(const QString& group, const QString& key, const QString& value);

    /// All values inside groups by "group/key", as the file spells them; of repeated keys the last.
    QHash<QString, QString> groupedValues() const;

    /// UTF-8 with a byte-order mark and CR LF.
    QByteArray toBytes() const;

private:
    struct Line {
        std::optional<QString> key; ///< None for a comment.
        QString text;
    };
    struct Group {
        QString name;
        std::vector<Line> lines;
    };

    void addLine(QStringView line);

    std::vector<Group> m_groups{Group{}};
};

} // namespace qorda::ini
