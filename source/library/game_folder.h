#pragma once

#include "foundation/module_main.h"

#include <QString>

namespace qorda::mods {

/// The folders of one game installation, each with a separator at its end. It keeps naming that installation
/// when the player chooses another.
class GameFolder {
public:
    static GameFolder inUse() { return GameFolder(main::gameDirectory.snapshot()); }

    bool isSet() const { return !m_folder.path.isEmpty(); }
    bool isInUse() const;

    QString root() const { return below(""); }
    QString mods() const { return below("mods"); }
    QString dlcs() const { return below("dlcs"); }
    QString maps() const { return below("maps"); }
    QString stagingArea() const { return below("userdata/staging_area"); }
    QString workshop() const;
    QString modFolder(const QString& key, const QString& type) const;

    /// The program's own folder, and those in it.
    QString qorda() const { return below("QORDA"); }
    QString downloads() const { return below("QORDA/download"); }
    QString defaultBackups() const { return below("QORDA/backups"); }
    QString installs() const { return below("QORDA/install"); }
    QString swaps() const { return below("QORDA/swap"); }

private:
    explicit GameFolder(main::GameDirectory::Snapshot folder) : m_folder(std::move(folder)) {}

    QString below(const QString& relativePath) const;

    main::GameDirectory::Snapshot m_folder;
};

} // namespace qorda::mods
