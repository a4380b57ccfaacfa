#pragma once

#include <QByteArray>
#include <QList>

/// Archives that no honest packer would write.
namespace qorda::test {

struct ForgedEntry {
    /// The values are the type flags of a tar header.
    enum class Kind : char { file = '0', hardLink = '1', symbolicLink = '2', folder = '5', pipe = '6' };

    QByteArray name;
    QByteArray content; ///< Of a link, where it leads.
    Kind kind = Kind::file;
    int mode = 0644;
};

QByteArray forgeTar(const QList<ForgedEntry>& entries);
/// A zip has no hard links; they become symbolic ones.
QByteArray forgeZip(const QList<ForgedEntry>& entries);

} // namespace qorda::test
