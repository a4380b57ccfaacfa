#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The records of the documents that repository servers publish. Times are seconds since 1970, UTC.
namespace qorda::repository {

/// The keys of the two sources that the program knows more about than their name.
inline constexpr QLatin1String communitySource("doduze");
inline constexpr QLatin1String workshopSource("workshop");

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
    QString url;      ///< Empty for a file that cannot be downloaded.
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
    QString url;
    QString thumbnail;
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
