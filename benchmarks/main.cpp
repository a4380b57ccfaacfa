/*
 * Registers the rounds with Google Benchmark under their names and runs them while one Workbench
 * exists, built before the first round and destroyed after the last. A round is called once for
 * each repetition, and the figures it returns become the counters of that run, which go to the
 * TableReporter.
 */
#include "foundation/module_main.h"
#include "rounds.h"
#include "table.h"
#include "workbench.h"

#include <QApplication>

#include <clocale>

namespace qorda::bench {
namespace {

struct Benchmark {
    const char* name;
    int rounds;
    Figures (*round)();
};

constexpr Benchmark benchmarks[] = {
    {"library/tenth", 7, [] { return loadLibrary(tenthSize); }},
    {"index/tenth", 7, [] { return loadIndex(tenthSize); }},
    {"typing/tenth", 7, [] { return typeInBothTabs(tenthSize); }},
    {"library", 7, [] { return loadLibrary(fullSize); }},
    {"index", 7, [] { return loadIndex(fullSize); }},
    {"typing", 7, [] { return typeInBothTabs(fullSize); }},
    {"sorting", 3, selectAndSort},
    {"backups", 3, browseBackups},
    {"cache", 3, readLargeCache},
    {"install", 5, installLargeMod},
    {"download", 5, downloadLargeFile},
    {"scripts", 1, runScripts},
    {"program", 1, runProgram},
};

void runRound(benchmark::State& state, Figures (*round)())
{
    while (state.KeepRunning()) {
        // Counters are assigned and not added up, so a second iteration would overwrite the first;
        // the registration therefore asks for one.
        for (const auto& [figure, value] : round())
            state.counters[figure] = value;
    }
}

void runBenchmarks()
{
    for (const auto& [name, rounds, round] : benchmarks)
        benchmark::RegisterBenchmark(name, runRound, round)->Iterations(1)->Repetitions(rounds);

    const Workbench workbench;
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
}

} // namespace
} // namespace qorda::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;

    const QApplication application(argc, argv);
    // On Unix, Qt adopts the user's locale when the application is built, so both calls must come
    // after it. Lua reads and prints numbers by the first setting and compares strings by the
    // second.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_COLLATE, "C");
    qorda::bench::runBenchmarks();
    qorda::program::end();
}
