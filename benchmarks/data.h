#pragma once

#include "support/sandbox.h"

#include <QString>
#include <QStringList>

/// Invented data in the shapes and proportions of a real collection; the same in every run.
namespace qorda::bench {

struct Size {
    int mods = 0;
    int entries = 0;
};

inline constexpr Size fullSize{5'000, 50'000};
inline constexpr Size tenthSize{fullSize.mods / 10, fullSize.entries / 10};

/// Installs `size.mods` mods, of which the index knows three in five, and returns their folders.
QStringList writeMods(const QString& modsFolder, const QString& workshopFolder, Size size);

/// A mod index of `size.entries` mods in no particular order, without white space. Their ids count from 1.
QByteArray modIndex(Size size, const QString& server);

/// One mod of so many files and bytes, which pack to about half.
test::Tree largeMod(int files, qsizetype bytes);

/// Small backups with their descriptions, of a third as many mods.
void writeBackups(const QString& folder, int count);

} // namespace qorda::bench
