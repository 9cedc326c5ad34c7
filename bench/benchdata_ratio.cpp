// Runs the registered benchmarks and prints ratios against baselines of the same run.
#include "benchratio.h"

#include <cstdio>

namespace KelmarBench {

namespace {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(TRatioClock Clock) : FClock(Clock) {}
    std::map<std::string, double> Times; // per-iteration time in ns

    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &run : reports)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Times[run.benchmark_name()] = (FClock == TRatioClock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime())
                    * (run.time_unit == benchmark::kMillisecond ? 1e6 : run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
        ConsoleReporter::ReportRuns(reports);
    }

private:
    TRatioClock FClock;
};

} // namespace

int RunWithRatios(int argc, char **argv, const TRatioPairs &Pairs, TRatioClock Clock)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter(Clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of %s time (measured / baseline, same run):\n", Clock == TRatioClock::Cpu ? "CPU" : "wall");
    for (const auto &[measured, baseline] : Pairs) {
        const auto m = reporter.Times.find(measured);
        const auto b = reporter.Times.find(baseline);
        if (m == reporter.Times.end() || b == reporter.Times.end() || b->second <= 0)
            continue;
        std::printf("  %-45s / %-35s = %8.2fx\n", measured.c_str(), baseline.c_str(), m->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace KelmarBench
