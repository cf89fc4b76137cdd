// The benchmarks' report: Google Benchmark's console table, then every benchmark's median time
// as a ratio to a baseline's, then each goal, a benchmark's median time as a ratio to its peer's
// next to the most that the goal allows. And the flags the benchmarks run with unless the
// command line says otherwise.

#ifndef SENTINEL_MATCH_BENCH_RATIO_REPORTER_H_
#define SENTINEL_MATCH_BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <functional>
#include <iomanip>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ratio_reporter {

// A benchmark, the peer it is held against, and the most its time may be as a ratio to the
// peer's.
struct Goal {
  std::string_view benchmark;
  std::string_view peer;
  double max_ratio;
};

// Whether a benchmark ran to its end: Google Benchmark 1.8 and later say so with `skipped`,
// earlier versions with `error_occurred`.
template <class Run>
bool RanToTheEnd(const Run& run) {
  if constexpr (requires { run.skipped; }) {
    return run.skipped == decltype(run.skipped){};
  } else {
    return !run.error_occurred;
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string_view baseline, std::span<const Goal> goals)
      : ConsoleReporter(OO_Tabular), baseline_(baseline), goals_(goals) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (RanToTheEnd(run) && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << std::fixed << std::setprecision(2);
    const double baseline = MedianTime(baseline_);
    if (baseline > 0) {
      out << "\nMedian time as a ratio to " << baseline_ << ":\n";
      for (const auto& [name, time] : times_) {
        out << "  " << std::left << std::setw(34) << name << std::right << std::setw(8)
            << time / baseline << "\n";
      }
    }
    out << "\nGoals, as a ratio to the peer:\n";
    for (const Goal& goal : goals_) {
      const double time = MedianTime(goal.benchmark);
      const double peer = MedianTime(goal.peer);
      if (time > 0 && peer > 0) {
        const double ratio = time / peer;
        out << "  " << std::left << std::setw(34) << goal.benchmark << std::setw(34) << goal.peer
            << std::right << std::setw(6) << ratio << "  (at most " << goal.max_ratio << ")"
            << (ratio <= goal.max_ratio ? "" : "  MISSED") << "\n";
      }
    }
  }

 private:
  // A benchmark's median time, or 0 if it did not run.
  [[nodiscard]] double MedianTime(std::string_view name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }

  std::string_view baseline_;
  std::span<const Goal> goals_;
  std::map<std::string, double, std::less<>> times_;
};

// Runs the benchmarks that the command line selects and reports them with `reporter`. Unless the
// command line says otherwise, each runs many times, its runs interleaved at random with the
// others' so that a slow moment of the machine falls on all of them alike, and only the
// aggregates are reported, of which the median counts.
inline int RunBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  constexpr auto kDefaultFlags = std::to_array<std::string_view>({
      "--benchmark_repetitions=10",
      "--benchmark_min_time=0.1",
      "--benchmark_enable_random_interleaving=true",
      "--benchmark_report_aggregates_only=true",
  });
  const std::span<char*> given(argv, static_cast<std::size_t>(argc));
  std::vector<std::string> flags(kDefaultFlags.begin(), kDefaultFlags.end());
  std::vector<char*> args{given.front()};
  for (std::string& flag : flags) {
    args.push_back(flag.data());
  }
  args.insert(args.end(), given.begin() + 1, given.end());  // later flags win
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace ratio_reporter

#endif  // SENTINEL_MATCH_BENCH_RATIO_REPORTER_H_
