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

int RunWithRatios(int argc, char **argv, const TRatioPairs &Pairs);

} // namespace KelmarBench
