/*
 * Gathers the counters of benchmark runs under keys joined from the benchmark's name and the
 * counter's, then prints them as a fixed list of comparisons. `ReportRuns` folds each value into
 * `m_figures`, so a key holds one number however many rounds there were. `Finalize` walks `rows`
 * in order and prints those whose figures were gathered, which makes a run of a few benchmarks
 * print a shorter table. Progress goes to the error stream and the table to the output stream, so
 * the two can be separated.
 */
#include "table.h"

#include <QStringList>

#include <ostream>

namespace qorda::bench {
namespace {

// One line of the table. `figure` and `baseline` are keys of `m_figures`; without a baseline the
// figure itself is judged, not a ratio.
struct Row {
    const char* work;
    const char* figure;
    const char* baseline = nullptr;
    double target = 0; ///< Of the ratio where there is a baseline, else of the figure; 0 for none.
    const char* unit = "ms";
};

// As a limit on the ratio between the full data and a tenth of it, this asks that the time grows
// no faster than the data.
constexpr double tenTimesTheData = 10;
// In milliseconds, the unit a row has by default. At 60 frames a second, one lasts about 16.7.
constexpr double oneFrame = 16;

// A key has to match the name of a benchmark and its counter exactly, since a row whose key was
// never gathered is left out without a message. The last rows have no target and so get no
// verdict.
constexpr Row rows[] = {
    {"first load, 5,000 mods : bare Lua loop", "library.first", "library.lua", 1.3},
    {"cached load, 5,000 mods : bare Lua loop", "library.cached", "library.lua", 1},
    {"index of 50,000 mods : bare parse into Qt's tree", "index.load", "index.parse", 0.7},
    {"slowest keystroke, 5,000 mods", "typing.mods", nullptr, oneFrame},
    {"slowest keystroke, 50,000 entries", "typing.repository", nullptr, oneFrame},
    {"slowest keystroke, 5,000 mods in a sorted column", "sorting.keystroke", nullptr, oneFrame},
    {"rebuilds for a burst of keys, either tab", "typing.burst", nullptr, 1, "rebuilds"},
    {"first load : a tenth of the data", "library.first", "library/tenth.first", tenTimesTheData},
    {"cached load : a tenth of the data", "library.cached", "library/tenth.cached", tenTimesTheData},
    {"index : a tenth of the data", "index.load", "index/tenth.load", tenTimesTheData},
    {"keystroke, mods : a tenth of the data", "typing.mods", "typing/tenth.mods", tenTimesTheData},
    {"keystroke, entries : a tenth of the data", "typing.repository", "typing/tenth.repository",
     tenTimesTheData},
    {"install of 2,000 files, 200 MB : 7z x", "install.install", "install.7z", 1.2},
    {"download of 1 GiB on loopback : curl", "download.download", "download.curl", 1.2},
    {"more memory during that download", "download.memory", nullptr, 20, "MB"},
    {"memory with both lists full", "program.memory", nullptr, 150, "MB"},
    {"peak memory on the way to full lists", "program.peak", nullptr, 170, "MB"},
    {"idle, of one core", "program.idle", nullptr, 1, "%"},
    {"peak reading a cache of 20,000 mods : its file", "cache.peak", "cache.file", 3.5, "MB"},
    {"script, arithmetic loop : plain Lua", "scripts.arithmetic", "scripts.arithmeticPlain", 1.5},
    {"script, recursive fib(27) : plain Lua", "scripts.calls", "scripts.callsPlain", 1.5},
    {"script, sort 100,000 numbers : plain Lua", "scripts.sort", "scripts.sortPlain", 1.5},
    {"script, sort 100,001 numbers : plain Lua", "scripts.sortOdd", "scripts.sortOddPlain", 1.5},
    {"script, sort 100,000 by a function : plain Lua", "scripts.sortBy", "scripts.sortByPlain", 1.5},
    {"script, sort 100,001 by a function : plain Lua", "scripts.sortOddBy", "scripts.sortOddByPlain", 1.5},
    {"script, 300,000 yields : plain Lua", "scripts.yields", "scripts.yieldsPlain", 1.5},
    {"script, building strings : plain Lua", "scripts.strings", "scripts.stringsPlain", 1.5},
    {"script, growing a string : plain Lua", "scripts.concatenations", "scripts.concatenationsPlain", 1.5},
    {"Lua's own tests that need no change : plain Lua", "scripts.suite", "scripts.suitePlain", 1.5},
    {"script, growing a string beside many : plain Lua", "scripts.stringsBeside",
     "scripts.stringsBesidePlain", 1.5},
    {"script, loop after a failed coroutine : plain Lua", "scripts.afterCreate", "scripts.afterCreatePlain",
     1.5},

    {"longest stall of the window in a load", "library.stall"},
    {"select all of 5,000 mods", "sorting.selectAll"},
    {"sort 5,000 mods", "sorting.sort"},
    {"sort 5,000 mods, all selected", "sorting.sortSelected"},
    {"open the tab of 1,000 backups", "backups.open"},
    {"keystroke, 1,000 backups", "backups.keystroke"},
    {"tick all of 1,000 backups", "backups.tickAll"},
};

/// A later round may find memory ready that an earlier one had to ask for, and a burst of keys is answered
/// well only when it is in every round, so there the worst round counts.
bool keepsWorst(const std::string& figure)
{
    // The name comes without its benchmark, so this covers `download.memory` and `program.memory`
    // alike.
    return figure == "memory" || figure == "peak" || figure == "burst";
}

QString amount(double value, int decimals, const char* unit)
{
    return QString::number(value, 'f', decimals) + ' ' + unit;
}

std::string line(const QString& work, const QStringList& cells)
{
    // Neither width cuts anything: a longer text is kept whole and moves the cells after it to the
    // right.
    constexpr int workWidth = 42;
    constexpr int cellWidth = 11;
    QString text = work.leftJustified(workWidth);
    for (const QString& cell : cells)
        text += cell.rightJustified(cellWidth);
    // Trimming drops the blanks that empty cells leave at the end of a line.
    return text.trimmed().toStdString() + '\n';
}

QStringList cellsOf(const Row& row, const Figures& figures)
{
    // `at` throws for a missing key, so the caller checks both keys first.
    double judged = figures.at(row.figure);
    // Values below 1 get a second decimal: 0.456 becomes "0.46 ms" and 12.34 becomes "12.3 ms".
    // The two empty cells keep the target in its own column when there is no baseline.
    QStringList cells{amount(judged, judged < 1 ? 2 : 1, row.unit), "", ""};
    if (row.baseline) {
        // From here on the ratio is judged: 120 ms against a baseline of 100 ms gives 1.20 x,
        // which meets a target of 1.3.
        judged /= figures.at(row.baseline);
        cells = {cells.first(), amount(figures.at(row.baseline), 1, row.unit), amount(judged, 2, "x")};
    }
    // The verdict uses the unrounded value, so a ratio of 1.304 is shown as "1.30 x" and still
    // misses a target of 1.3.
    if (row.target > 0) {
        cells << QString::number(row.target) + ' ' + (row.baseline ? "x" : row.unit)
              << (judged <= row.target ? "met" : "MISSED");
    }
    return cells;
}

} // namespace

// Returning true lets the benchmarks run; false would stop them. The load is shown as 0 where the
// system reports none.
bool TableReporter::ReportContext(const Context& context)
{
    GetErrorStream() << context.cpu_info.num_cpus << " processors, with a load of "
                     << (context.cpu_info.load_avg.empty() ? 0 : context.cpu_info.load_avg.front()) << '\n';
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs)
{
    // Aggregates, such as a mean over repetitions, are not rounds and must not enter the figures.
    // The first run speaks for the whole batch.
    if (runs.empty() || runs.front().run_type != Run::RT_Iteration)
        return;
    // The function name lacks suffixes such as the number of repetitions, which would keep the
    // keys from matching those in `rows`.
    const std::string& name = runs.front().run_name.function_name;
    GetErrorStream() << "Measured " << name << '\n';
    for (const Run& run : runs) {
        for (const auto& [figure, counter] : run.counters) {
            // The first value is stored as it is, and comparing it with itself changes nothing.
            // Rounds of 12, 9 and 11 keep 9, or 12 where the worst counts.
            double& kept = m_figures.try_emplace(name + '.' + figure, counter.value).first->second;
            kept = keepsWorst(figure) ? std::max(kept, counter.value) : std::min(kept, counter.value);
        }
    }
}

void TableReporter::Finalize()
{
    std::ostream& output = GetOutputStream();
    output << '\n' << line("work : baseline", {"measured", "baseline", "ratio", "target"});
    for (const Row& row : rows) {
        if (m_figures.contains(row.figure) && (!row.baseline || m_figures.contains(row.baseline)))
            output << line(row.work, cellsOf(row, m_figures));
    }
    output << "\nTimes are the best of several rounds, for the program and its baselines alike." << std::endl;
}

} // namespace qorda::bench
