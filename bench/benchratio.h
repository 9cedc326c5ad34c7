// Runs the registered benchmarks and prints, after the usual table, the ratio of each
// measured benchmark to its baseline from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KelmarBench {

// Pairs of (measured name, baseline name), names as Google Benchmark prints them ("BM_X/4").
using TRatioPairs = std::vector<std::pair<std::string, std::string>>;

// Which time the ratios compare: wall time, or CPU time (steadier on a loaded machine for work
// that does not wait on other processes).
enum class TRatioClock { Real, Cpu };

int RunWithRatios(int argc, char **argv, const TRatioPairs &Pairs, TRatioClock Clock = TRatioClock::Real);

} // namespace KelmarBench
