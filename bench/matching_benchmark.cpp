// The cost of one match, next to what C++ already offers for the same question, measured in the
// same run: std::error_code equality, a comparison of two message texts, and an error_code
// matched against an error_condition through its category. Every benchmark asks its question
// eight times an iteration, so that its time is that of eight, and items_per_second counts the
// questions. After the usual table it prints every benchmark's time as a ratio to
// std::error_code equality, and then each goal (ratio_reporter.h).

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "ratio_reporter.h"
#include "search_graphs.h"
#include "sentinel/owned_errors.h"
#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using sentinel::ErrorValue;
using sentinel::ErrTest;
using sentinel::Matches;
using sentinel::SentinelError;

// Every benchmark here asks its question eight times an iteration, each written out, so that the
// loop's own count and branch, and where its instructions fall on the lines that the processor
// fetches, weigh an eighth of what they would. A match takes a few cycles, as do its peers: asked
// once an iteration, the same match took twice as long in one layout of the code as in another.
inline constexpr std::size_t kAsksPerIteration = 8;

template <class Ask>
BENCHMARK_ALWAYS_INLINE inline void AskEachIteration(benchmark::State& state, const Ask& ask) {
  const auto ask_eight_times =
      [&ask]<std::size_t... kAsk>(std::index_sequence<kAsk...>) BENCHMARK_ALWAYS_INLINE {
    ((static_cast<void>(kAsk), ask()), ...);
  };
  for ([[maybe_unused]] auto _ : state) {
    ask_eight_times(std::make_index_sequence<kAsksPerIteration>{});
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<benchmark::IterationCount>(kAsksPerIteration));
}

// The handles are laundered through DoNotOptimize before each match, so the compiler cannot see
// which errors they refer to and every match takes the dynamic path.
void Match(benchmark::State& state, const ErrorValue& examined, const ErrorValue& asked_about) {
  ErrorRef err = examined;
  ErrorRef target = asked_about;
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(Matches(err, target));
  });
}

void ErrIdErrId(benchmark::State& state) { Match(state, ErrId, ErrId); }
void ErrIdErrTest(benchmark::State& state) { Match(state, ErrId, ErrTest); }
void ErrTestErrId(benchmark::State& state) { Match(state, ErrTest, ErrId); }
void ErrTestErrTest(benchmark::State& state) { Match(state, ErrTest, ErrTest); }

// The way a caller asks about a sentinel: the target is the named constant itself.
void ErrIdNamedErrTest(benchmark::State& state) {
  ErrorRef err = ErrId;
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(Matches(err, ErrTest));
  });
}

void MadeAtRunTimeErrId(benchmark::State& state) {
  std::string text = "Wrong";
  text += " ID";
  const SentinelError made{text};
  Match(state, made, ErrId);
}

void UserKindOwnIs(benchmark::State& state) { Match(state, test_kinds::UserNotFound{}, ErrId); }

// A kind with equality and without Is(), whose text is a sentinel's: equality fails on the kind,
// and ErrId's Is() decides by the text.
void OtherKindNoIs(benchmark::State& state) {
  Match(state, test_kinds::PlainError{"Wrong ID"}, ErrId);
}

void ErrIdOtherKind(benchmark::State& state) {
  Match(state, ErrId, test_kinds::PlainError{"Wrong ID"});
}

// Errors that wrap others, made once for a benchmark: `levels` levels of `width` errors, below
// one examined error, where each error wraps `fan_out` errors of the next level. Nothing in it
// matches ErrId.
class WrapGraph {
 public:
  WrapGraph(std::size_t levels, std::size_t width, std::size_t fan_out)
      : lists_(1 + levels * width) {
    // Each list has its size before the errors take views of it, and is filled in afterwards.
    lists_.front().resize(width);
    for (std::size_t i = 1; i + width < lists_.size(); ++i) {
      lists_[i].resize(fan_out);
    }
    nodes_.reserve(lists_.size());  // no reallocation: the lists refer to the nodes
    for (const std::vector<ErrorRef>& list : lists_) {
      nodes_.emplace_back("link", list);
    }
    for (std::size_t k = 0; k < width; ++k) {
      lists_.front()[k] = nodes_[1 + k];
    }
    for (std::size_t i = 1; i + width < lists_.size(); ++i) {
      const std::size_t next_level = 1 + ((i - 1) / width + 1) * width;
      for (std::size_t k = 0; k < fan_out; ++k) {
        lists_[i][k] = nodes_[next_level + (i + k * (width / fan_out)) % width];
      }
    }
  }

  [[nodiscard]] const ErrorValue& Top() const { return nodes_.front(); }

 private:
  std::vector<std::vector<ErrorRef>> lists_;
  std::vector<test_kinds::WrappingError> nodes_;
};

// 256 errors in a chain, and 256 in five levels of 51 below the examined error, where each wraps
// three of the next level, so that the errors of the last level are reached in 4,131 ways.
void ChainOf256(benchmark::State& state) { Match(state, test_kinds::Chain(256, {}).Top(), ErrId); }
void SharedGraphOf256(benchmark::State& state) { Match(state, WrapGraph(5, 51, 3).Top(), ErrId); }

// Deciding at the top of a program: an error wrapped eight times over ErrTest, asked about four
// conditions at once, of which the last is ErrTest, next to one Matches() of ErrTest alone.
sentinel::Error WrappedEightTimes() {
  sentinel::Error err = ErrTest;
  for (int level = 0; level < 8; ++level) {
    err = sentinel::Wrap(std::move(err), "level " + std::to_string(level));
  }
  return err;
}

inline constexpr SentinelError kNotFound{"not found"};
inline constexpr SentinelError kMalformed{"malformed"};

void MatchesOnWrappedEight(benchmark::State& state) {
  const sentinel::Error err = WrappedEightTimes();
  Match(state, *err, ErrTest);
}

void FirstMatchOfFourOnWrappedEight(benchmark::State& state) {
  const sentinel::Error wrapped = WrappedEightTimes();
  ErrorRef err = wrapped;
  const std::array<ErrorRef, 4> targets{kNotFound, ErrId, kMalformed, ErrTest};
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(sentinel::FirstMatch(err, targets));
  });
}

// Graphs on which the search's cost could grow faster than the graph: a chain of a million,
// a million errors straight below one, a list of 100,000 entries that repeat 300 errors with
// empty handles among them, a ladder whose rungs are each reached nearer after farther (its
// leaves packed, or at a stride), 255 errors laid out at strides that a poor hash of their
// addresses would pile up, and 256 of them whose last is then reached 10,000 times more, which
// costs as much as its place in the table does. Nothing in them matches ErrId. Each is built
// once, on first use.
enum class GraphName {
  kChain1e6,
  kWide1e6,
  kLongList,
  kLadder,
  kLadderStride5168,
  kStride16,
  kStride4096,
  kStride5168,
  kStride1MiB,
  kLateAgainStride16,
  kLateAgainStride4096,
  kLateAgainStride5168,
  kLateAgainStride1MiB
};

const search_graphs::Graph& GraphNamed(GraphName name) {
  using search_graphs::Graph;
  static std::map<GraphName, std::unique_ptr<Graph>> graphs;
  std::unique_ptr<Graph>& graph = graphs[name];
  if (graph == nullptr) {
    switch (name) {
      case GraphName::kChain1e6:
        graph = Graph::Chain(1'000'000);
        break;
      case GraphName::kWide1e6:
        graph = Graph::LongList(1'000'000, 1'000'000, 1'000'000);
        break;
      case GraphName::kLongList:
        graph = Graph::LongList(100'000, 300, 7);
        break;
      case GraphName::kLadder:
        graph = Graph::Ladder(32, 6);
        break;
      case GraphName::kLadderStride5168:
        graph = Graph::Ladder(32, 6, 5168);
        break;
      case GraphName::kStride16:
        graph = Graph::Strided(255, 16);
        break;
      case GraphName::kStride4096:
        graph = Graph::Strided(255, 4096);
        break;
      case GraphName::kStride5168:
        graph = Graph::Strided(255, 5168);
        break;
      case GraphName::kStride1MiB:
        graph = Graph::Strided(255, std::size_t{1} << 20U);
        break;
      case GraphName::kLateAgainStride16:
        graph = Graph::LateAgain(256, 16, 10'000);
        break;
      case GraphName::kLateAgainStride4096:
        graph = Graph::LateAgain(256, 4096, 10'000);
        break;
      case GraphName::kLateAgainStride5168:
        graph = Graph::LateAgain(256, 5168, 10'000);
        break;
      case GraphName::kLateAgainStride1MiB:
        graph = Graph::LateAgain(256, std::size_t{1} << 20U, 10'000);
        break;
    }
  }
  return *graph;
}

void SearchMatches(benchmark::State& state, GraphName name) {
  Match(state, GraphNamed(name).Root(), ErrId);
}

void BreadthFirst(benchmark::State& state, GraphName name) {
  ErrorRef err = GraphNamed(name).Root();
  ErrorRef target = ErrId;
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(search_graphs::BreadthFirstMatches(*err, *target));
  });
}

void ErrorCodeEquality(benchmark::State& state) {
  std::error_code lhs = std::make_error_code(std::errc::invalid_argument);
  std::error_code rhs = lhs;
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(lhs);
    benchmark::DoNotOptimize(rhs);
    benchmark::DoNotOptimize(lhs == rhs);
  });
}

void StringViewEquality(benchmark::State& state) {
  // Two copies of the text, so that the views do not share their bytes.
  const std::string first = "Wrong ID";
  const std::string second = "Wrong ID";
  std::string_view lhs = first;
  std::string_view rhs = second;
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(lhs);
    benchmark::DoNotOptimize(rhs);
    benchmark::DoNotOptimize(lhs == rhs);
  });
}

// The error_code counterpart of a kind with an Is() of its own: a category whose equivalent()
// says that its code 1 counts as std::errc::invalid_argument.
class LookupCategory final : public std::error_category {
 public:
  [[nodiscard]] const char* name() const noexcept override { return "lookup"; }
  [[nodiscard]] std::string message(int /*code*/) const override { return "no such user"; }
  [[nodiscard]] bool equivalent(int code,
                                const std::error_condition& condition) const noexcept override {
    return code == 1 && condition == std::errc::invalid_argument;
  }
};

const LookupCategory kLookupCategory;

// The same, as a careful user writes it: equivalent() compares the condition's category, found
// once, and its value, where the one above makes a condition of its own to compare, and asks
// std::generic_category() for it each time.
class LookupCategoryByValue final : public std::error_category {
 public:
  [[nodiscard]] const char* name() const noexcept override { return "lookup"; }
  [[nodiscard]] std::string message(int /*code*/) const override { return "no such user"; }
  [[nodiscard]] bool equivalent(int code,
                                const std::error_condition& condition) const noexcept override {
    return code == 1 && condition.category() == generic_ &&
           condition.value() == static_cast<int>(std::errc::invalid_argument);
  }

 private:
  const std::error_category& generic_ = std::generic_category();
};

const LookupCategoryByValue kLookupCategoryByValue;

void ErrorCodeAgainstCondition(benchmark::State& state, std::errc asked_about,
                               const std::error_category& category = kLookupCategory) {
  std::error_code code{1, category};
  std::error_condition condition = std::make_error_condition(asked_about);
  AskEachIteration(state, [&]() BENCHMARK_ALWAYS_INLINE {
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(condition);
    benchmark::DoNotOptimize(code == condition);
  });
}

void ConditionMatchedByCategory(benchmark::State& state) {
  ErrorCodeAgainstCondition(state, std::errc::invalid_argument);
}

void ConditionMissed(benchmark::State& state) {
  ErrorCodeAgainstCondition(state, std::errc::io_error);
}

void ConditionMatchedByValue(benchmark::State& state) {
  ErrorCodeAgainstCondition(state, std::errc::invalid_argument, kLookupCategoryByValue);
}

void ConditionMissedByValue(benchmark::State& state) {
  ErrorCodeAgainstCondition(state, std::errc::io_error, kLookupCategoryByValue);
}

BENCHMARK(ErrorCodeEquality);
BENCHMARK(StringViewEquality);
BENCHMARK(ConditionMatchedByCategory);
BENCHMARK(ConditionMissed);
BENCHMARK(ConditionMatchedByValue);
BENCHMARK(ConditionMissedByValue);
BENCHMARK(ErrIdErrId);
BENCHMARK(ErrTestErrTest);
BENCHMARK(ErrIdErrTest);
BENCHMARK(ErrTestErrId);
BENCHMARK(ErrIdNamedErrTest);
BENCHMARK(MadeAtRunTimeErrId);
BENCHMARK(UserKindOwnIs);
BENCHMARK(OtherKindNoIs);
BENCHMARK(ErrIdOtherKind);
BENCHMARK(ChainOf256);
BENCHMARK(SharedGraphOf256);
BENCHMARK(MatchesOnWrappedEight);
BENCHMARK(FirstMatchOfFourOnWrappedEight);

BENCHMARK_CAPTURE(SearchMatches, Chain1e6, GraphName::kChain1e6);
BENCHMARK_CAPTURE(BreadthFirst, Chain1e6, GraphName::kChain1e6);
BENCHMARK_CAPTURE(SearchMatches, Wide1e6, GraphName::kWide1e6);
BENCHMARK_CAPTURE(BreadthFirst, Wide1e6, GraphName::kWide1e6);
BENCHMARK_CAPTURE(SearchMatches, LongList, GraphName::kLongList);
BENCHMARK_CAPTURE(BreadthFirst, LongList, GraphName::kLongList);
BENCHMARK_CAPTURE(SearchMatches, Ladder, GraphName::kLadder);
BENCHMARK_CAPTURE(BreadthFirst, Ladder, GraphName::kLadder);
BENCHMARK_CAPTURE(SearchMatches, LadderStride5168, GraphName::kLadderStride5168);
BENCHMARK_CAPTURE(BreadthFirst, LadderStride5168, GraphName::kLadderStride5168);
BENCHMARK_CAPTURE(SearchMatches, Stride16, GraphName::kStride16);
BENCHMARK_CAPTURE(BreadthFirst, Stride16, GraphName::kStride16);
BENCHMARK_CAPTURE(SearchMatches, Stride4096, GraphName::kStride4096);
BENCHMARK_CAPTURE(BreadthFirst, Stride4096, GraphName::kStride4096);
BENCHMARK_CAPTURE(SearchMatches, Stride5168, GraphName::kStride5168);
BENCHMARK_CAPTURE(BreadthFirst, Stride5168, GraphName::kStride5168);
BENCHMARK_CAPTURE(SearchMatches, Stride1MiB, GraphName::kStride1MiB);
BENCHMARK_CAPTURE(BreadthFirst, Stride1MiB, GraphName::kStride1MiB);
BENCHMARK_CAPTURE(SearchMatches, LateAgainStride16, GraphName::kLateAgainStride16);
BENCHMARK_CAPTURE(BreadthFirst, LateAgainStride16, GraphName::kLateAgainStride16);
BENCHMARK_CAPTURE(SearchMatches, LateAgainStride4096, GraphName::kLateAgainStride4096);
BENCHMARK_CAPTURE(BreadthFirst, LateAgainStride4096, GraphName::kLateAgainStride4096);
BENCHMARK_CAPTURE(SearchMatches, LateAgainStride5168, GraphName::kLateAgainStride5168);
BENCHMARK_CAPTURE(BreadthFirst, LateAgainStride5168, GraphName::kLateAgainStride5168);
BENCHMARK_CAPTURE(SearchMatches, LateAgainStride1MiB, GraphName::kLateAgainStride1MiB);
BENCHMARK_CAPTURE(BreadthFirst, LateAgainStride1MiB, GraphName::kLateAgainStride1MiB);

constexpr std::string_view kBaseline = "ErrorCodeEquality";

constexpr auto kGoals = std::to_array<ratio_reporter::Goal>({
    {"ErrIdErrId", "ErrorCodeEquality", 1.6},
    {"ErrTestErrTest", "ErrorCodeEquality", 1.6},
    {"ErrIdErrTest", "ErrorCodeEquality", 3.0},
    {"ErrTestErrId", "ErrorCodeEquality", 3.0},
    {"ErrIdNamedErrTest", "ErrorCodeEquality", 1.5},
    {"MadeAtRunTimeErrId", "StringViewEquality", 1.3},
    {"UserKindOwnIs", "ConditionMatchedByCategory", 1.1},
    {"OtherKindNoIs", "ConditionMissed", 0.5},
    {"UserKindOwnIs", "ConditionMatchedByValue", 1.1},
    {"OtherKindNoIs", "ConditionMissedByValue", 0.5},
    {"SearchMatches/Chain1e6", "BreadthFirst/Chain1e6", 1.5},
    {"SearchMatches/Wide1e6", "BreadthFirst/Wide1e6", 1.5},
    {"SearchMatches/LongList", "BreadthFirst/LongList", 1.5},
    {"SearchMatches/Ladder", "BreadthFirst/Ladder", 1.5},
    {"SearchMatches/LadderStride5168", "BreadthFirst/LadderStride5168", 1.5},
    {"SearchMatches/Stride16", "BreadthFirst/Stride16", 1.5},
    {"SearchMatches/Stride4096", "BreadthFirst/Stride4096", 1.5},
    {"SearchMatches/Stride5168", "BreadthFirst/Stride5168", 1.5},
    {"SearchMatches/Stride1MiB", "BreadthFirst/Stride1MiB", 1.5},
    {"SearchMatches/LateAgainStride16", "BreadthFirst/LateAgainStride16", 1.5},
    {"SearchMatches/LateAgainStride4096", "BreadthFirst/LateAgainStride4096", 1.5},
    {"SearchMatches/LateAgainStride5168", "BreadthFirst/LateAgainStride5168", 1.5},
    {"SearchMatches/LateAgainStride1MiB", "BreadthFirst/LateAgainStride1MiB", 1.5},
    {"FirstMatchOfFourOnWrappedEight", "MatchesOnWrappedEight", 1.5},
});

}  // namespace

int main(int argc, char** argv) {
  ratio_reporter::RatioReporter reporter(kBaseline, kGoals);
  return ratio_reporter::RunBenchmarks(argc, argv, reporter);
}
