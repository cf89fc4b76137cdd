// The cost of one match, next to two baselines measured in the same run: std::error_code equality
// and a bare std::string_view equality of the same texts. After the usual table it prints each
// benchmark's time as a ratio to the std::error_code baseline.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "sentinel_errors.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using sentinel::ErrorValue;
using sentinel::ErrTest;
using sentinel::Matches;
using sentinel::SentinelError;

// An error of another kind whose text is a sentinel's: equality fails on the kind and ErrId's Is()
// decides by the text.
class OtherKindError final : public sentinel::ErrorKind<OtherKindError> {
 public:
  constexpr explicit OtherKindError(std::string_view text) noexcept : text_(text) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }

 private:
  std::string_view text_;
};

// The handles are laundered through DoNotOptimize on every iteration, so the compiler cannot see
// which errors they refer to and every match takes the dynamic path.
void Match(benchmark::State& state, const ErrorValue& examined, const ErrorValue& asked_about) {
  ErrorRef err = examined;
  ErrorRef target = asked_about;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(Matches(err, target));
  }
}

void ErrIdErrId(benchmark::State& state) { Match(state, ErrId, ErrId); }
void ErrIdErrTest(benchmark::State& state) { Match(state, ErrId, ErrTest); }
void ErrTestErrId(benchmark::State& state) { Match(state, ErrTest, ErrId); }
void ErrTestErrTest(benchmark::State& state) { Match(state, ErrTest, ErrTest); }

void MadeAtRunTimeErrId(benchmark::State& state) {
  std::string text = "Wrong";
  text += " ID";
  const SentinelError made{text};
  Match(state, made, ErrId);
}

void ErrIdOtherKind(benchmark::State& state) {
  const OtherKindError other{"Wrong ID"};
  Match(state, ErrId, other);
}

void ErrorCodeEquality(benchmark::State& state) {
  std::error_code lhs = std::make_error_code(std::errc::invalid_argument);
  std::error_code rhs = lhs;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(lhs);
    benchmark::DoNotOptimize(rhs);
    benchmark::DoNotOptimize(lhs == rhs);
  }
}

void StringViewEquality(benchmark::State& state) {
  // Two copies of the text, so that the views do not share their bytes.
  const std::string first = "Wrong ID";
  const std::string second = "Wrong ID";
  std::string_view lhs = first;
  std::string_view rhs = second;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(lhs);
    benchmark::DoNotOptimize(rhs);
    benchmark::DoNotOptimize(lhs == rhs);
  }
}

BENCHMARK(ErrorCodeEquality);
BENCHMARK(StringViewEquality);
BENCHMARK(ErrIdErrId);
BENCHMARK(ErrIdErrTest);
BENCHMARK(ErrTestErrId);
BENCHMARK(ErrTestErrTest);
BENCHMARK(MadeAtRunTimeErrId);
BENCHMARK(ErrIdOtherKind);

constexpr std::string_view kBaseline = "ErrorCodeEquality";

// The console table, followed by every benchmark's time as a ratio to the baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred) {
        times_.emplace_back(run.benchmark_name(), run.GetAdjustedCPUTime());
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto baseline = std::find_if(times_.begin(), times_.end(),
                                       [](const auto& entry) { return entry.first == kBaseline; });
    if (baseline == times_.end() || baseline->second <= 0) {
      return;
    }
    std::ostream& out = GetOutputStream();
    out << "\nTime as a ratio to " << kBaseline << ":\n" << std::fixed << std::setprecision(2);
    for (const auto& [name, time] : times_) {
      out << "  " << std::left << std::setw(24) << name << std::right << std::setw(6)
          << time / baseline->second << "\n";
    }
  }

 private:
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
