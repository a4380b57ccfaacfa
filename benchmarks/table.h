#pragma once

#include "rounds.h"

#include <benchmark/benchmark.h>

namespace qorda::bench {

/// Gathers the figures of all rounds, and prints them beside their targets when all benchmarks have run.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    Figures m_figures; ///< By "benchmark.figure".
};

} // namespace qorda::bench
