#pragma once

#include <QtGlobal>

/// What Linux tells about a process.
namespace qorda::bench::process {

double residentMegabytes(qint64 id);
double peakMegabytes(qint64 id);
double processorMilliseconds(qint64 id);

/// Gives back what this process has freed, which could hide its growth, and lets its peak start from there.
void resetOwnPeak();

} // namespace qorda::bench::process
