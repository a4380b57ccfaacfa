#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string_view>

/// The records of the documents that repository servers publish. Times are seconds since 1970, UTC.
namespace qorda::repository {

/// The keys of the two sources that the program knows more about than their name.
inline constexpr QLatin1String communitySource("doduze");
inline constexpr QLatin1String workshopSource("workshop");

/// What addresses of one kind in an index begin with. Each text is kept once for the whole run, so that an
/// address needs no more than a byte for it.
class AddressBase {
public:
    /// None.
    AddressBase() = default;
    explicit AddressBase(const QString& text);

    const QString& text() const { return m_text; }
    bool operator==(const AddressBase&) const = default;

private:
    friend class Address;

    QString m_text;
    /// Of the kept text; 0 for none, when so many have been kept that there is no room for another.
    quint8 m_number = 0;
};

/// An address as the records of an index keep it: UTF-8, without the base that it shares with others, which
/// is put in front when the address is used. With thousands in an index, a QString of the whole address
/// took three times as much memory.
class Address {
public:
    Address() = default;
    /// Of the whole address.
    Address(const QString& whole);
    /// The base in front of the rest, which is UTF-8. An empty rest makes an empty address.
    Address(const AddressBase& base, std::string_view rest);

    bool isEmpty() const { return m_bytes.isEmpty(); }
    QString toString() const;
    /// The same with the base in front of it; an empty address stays empty.
    Address withBase(const AddressBase& base) const;

    friend bool operator==(const Address& one, const Address& other)
    {
        return one.toString() == other.toString();
    }

private:
    /// The number of the base, or `noBase` or `wide`, and then the rest.
    QByteArray m_bytes;
};

struct repo_info {
    QString name;
    QString source; ///< The key by which download links name a mod index.
    QString description;
    QString maintainer;
    QString url;
    QString info_url;
    qint64 changed = 0;
};

/// The newest build of this program.
struct qorda {
    qint64 build = 0;
    QString version;
    QString url;
};

struct repo_link {
    QString url;
    qint64 age = 0; ///< The seconds for which a cached copy may be used.
    QString enc;    ///< "aes_1" for an enciphered index.
};

/// A main index, which links to mod indexes.
struct main_json {
    repo_info repository;
    qorda QORDA;
    QList<repo_link> mods;
};

struct repoEntry {
    QString url;
    main_json main;
};

struct file {
    qint64 fileid = 0;
    QString filename; ///< Guarded by `repoMutex`: a download fills it in when it is empty.
    Address url;      ///< Empty for a file that cannot be downloaded.
    qint64 timechanged = 0;
    QString foldername; ///< The id of the mod that the archive installs.
};

struct mod {
    QString source;
    qint64 id = 0;
    QString name;
    QString author;
    qint64 authorid = 0;
    QString version;
    QString type; ///< "mod", "map" or "dlc".
    Address url;
    Address thumbnail;
    qint64 timecreated = 0;
    qint64 timechanged = 0;
    QList<file> files; ///< Guarded by `repoMutex`, for the sake of `file::filename`.
    QStringList tags;
    QStringList tagsLocalized;
    QString installSource;  ///< Only in a download's meta file.
    bool installed = false; ///< Written by the window thread under `repoMutex`.
};

/// A mod index.
struct repo_mods {
    repository::repo_info repo_info;
    QString mod_base_url;
    QString file_base_url;
    QString thumbnail_base_url;
    QList<mod> mods;
};

/// What a download link, "source/id" or "source/id/file", names.
struct downloadRequest {
    QString source;
    qint64 id = 0;
    qint64 fileID = 0; ///< 0 for none.

    /// A missing field, or one that is no number, is 0.
    static downloadRequest fromLink(const QString& link);
    /// With all three fields.
    QString link() const;
    /// Without the file.
    QString modLink() const;
};

} // namespace qorda::repository

// Their members are, so the lists of an index grow without moving each record on its own.
Q_DECLARE_TYPEINFO(qorda::repository::file, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(qorda::repository::mod, Q_RELOCATABLE_TYPE);
