#pragma once

#include <QString>

/// The command line, of this start or of a second one that has handed its own over.
namespace qorda::main {

inline const QString showSwitch = QStringLiteral("-show");

/// An argument that is a relative path made absolute against the current folder; any other as it is.
QString withAbsolutePath(const QString& argument);

/// Acts on a switch, a download link or the path of an archive. Any thread.
void handleParameter(const QString& text);

/// Until this is called, archives are held back so that they are installed after the library is loaded.
void releaseHeldArchives();

} // namespace qorda::main
