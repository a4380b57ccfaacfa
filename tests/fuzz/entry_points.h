#pragma once

#include <QByteArray>
#include <QString>

#include <span>

/// The readers of what strangers send, each called as the program calls it, with the bytes of one input. The
/// fuzz targets and the test of the inputs that once crashed them share these.
namespace qorda::fuzz {

struct Target {
    const char* name;
    void (*read)(const QByteArray& input);
};

std::span<const Target> targets();
/// Null for a name that is none of them.
const Target* target(QStringView name);

/// What a program that has started provides in an empty home of its own: the data folder as the current
/// folder, the settings file, the deployment values and the English texts. Once a process, before any `read`.
void startInEmptyHome();

/// The separator of the three pieces of an input of "parted_index": the text before the long list of mods,
/// one record of it, repeated, and what follows.
inline constexpr char pieceSeparator = '\x1e';

} // namespace qorda::fuzz
