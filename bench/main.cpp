// The benchmarks, then the table of output bytes per screen transition.
//   kap_bench                       everything
//   kap_bench --benchmark_filter=X  only the benchmarks named X, no table
//   kap_bench --table-only          only the table
// The exit status is 2 when a transition writes more than its goal allows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/transitions.hpp"

int main(int argc, char** argv) {
  bool tableOnly = false;
  bool filtered = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-only") == 0) tableOnly = true;
    if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) filtered = true;
  }
  if (!tableOnly) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (filtered) return 0;
  }
  try {
    const auto frames = kap::bench::walkFrames();
    bool allMet = true;
    for (const auto mode :
         {kap::vt::ColourMode::Ansi16, kap::vt::ColourMode::Colour256, kap::vt::ColourMode::TrueColor}) {
      const auto ts = kap::bench::measureTransitions(frames, mode);
      std::fputs(kap::bench::transitionTable(ts, mode).c_str(), stdout);
      for (const auto& t : ts) allMet = allMet && t.meetsGoal();
    }
    if (!allMet) return 2;  // make bench stops here: a figure missed its goal
  } catch (const std::exception& e) {
    std::fprintf(stderr, "walk: %s\n", e.what());
    return 1;
  }
  return 0;
}
