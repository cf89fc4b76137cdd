// Runs one cell of the newer calls' benchmark, so that bench/newer_calls.sh can count the
// instructions and allocations of RunCalls() alone under callgrind:
//
//   newer_calls_benchmark LIBRARY CELL CALLS [--prepare-only]
//
// LIBRARY is ours or peer; CELL attach-describe, attach-constant, verbose or exception. It
// prints the sum of what the calls gave, and fails if that is not what every call should give.
// With --prepare-only it makes the cell ready and stops, so that what that allocates can be
// told from what the calls do (see RunCallsPrepareOnly()).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "newer_calls.h"

namespace {

using newer_calls::Cell;

constexpr auto kCells = std::to_array<std::pair<std::string_view, Cell>>({
    {"attach-describe", Cell::kAttachDescribe},
    {"attach-constant", Cell::kAttachConstant},
    {"verbose", Cell::kVerbose},
    {"exception", Cell::kException},
});

newer_calls::Calls PeerOf(Cell cell) {
  switch (cell) {
    case Cell::kAttachDescribe:
    case Cell::kAttachConstant:
      return newer_calls::LeafCalls(cell);
    case Cell::kVerbose:
      return newer_calls::LlvmVerboseCalls();
    case Cell::kException:
      return newer_calls::CaughtByHandCalls();
  }
  return {};
}

// What callgrind counts: everything from here down.
[[gnu::noinline]] std::int64_t RunCalls(newer_calls::Calls calls, int count, int id) {
  return calls.run(count, id);
}

// What callgrind counts with --prepare-only, under the same name: it counts the calls along each
// path that it sees while counting wherever they are made, so that the allocations of the calls
// alone are those of a whole run less those of this one.
[[gnu::noinline]] void RunCallsPrepareOnly(newer_calls::Calls calls, int count, int id) {
  calls.prepare(count, id);
}

// The user's id, which the compiler must not know.
volatile int user_id = propagation::kUserId;

// What each call gives at least: for the verbose form, every part of the chain's text; exactly
// that for the other cells.
std::int64_t EachCallGives(Cell cell, int id) {
  const std::string_view message = newer_calls::UserMessage(id).Text();
  switch (cell) {
    case Cell::kAttachDescribe:
      return newer_calls::Logged(id, message);
    case Cell::kAttachConstant:
      return id;
    case Cell::kVerbose: {
      std::size_t parts = message.size();
      for (const std::string_view context : newer_calls::kContexts) {
        parts += context.size();
      }
      return static_cast<std::int64_t>(parts);
    }
    case Cell::kException:
      return static_cast<std::int64_t>(message.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  const bool prepare_only = args.size() == 5 && std::string_view(args[4]) == "--prepare-only";
  if (args.size() != 4 && !prepare_only) {
    std::fputs("usage: newer_calls_benchmark ours|peer CELL CALLS [--prepare-only]\n", stderr);
    return 2;
  }
  const std::string_view library = args[1];
  const std::string_view cell_name = args[2];
  const int count = std::atoi(args[3]);
  const auto* const cell = [&]() -> const Cell* {
    for (const auto& [name, entry] : kCells) {
      if (name == cell_name) {
        return &entry;
      }
    }
    return nullptr;
  }();
  if ((library != "ours" && library != "peer") || cell == nullptr || count < 1) {
    std::fputs(
        "newer_calls_benchmark: LIBRARY is ours or peer, CELL one of attach-describe, "
        "attach-constant, verbose and exception, CALLS at least 1\n",
        stderr);
    return 2;
  }
  const newer_calls::Calls calls =
      library == "ours" ? newer_calls::OursCalls(*cell) : PeerOf(*cell);
  const int id = user_id;
  if (prepare_only) {
    RunCallsPrepareOnly(calls, count, id);
    return 0;
  }
  calls.prepare(count, id);
  const std::int64_t sum = RunCalls(calls, count, id);
  const std::int64_t least = EachCallGives(*cell, id) * count;
  std::printf("%lld\n", static_cast<long long>(sum));
  if (*cell == Cell::kVerbose ? sum < least : sum != least) {
    std::fprintf(stderr,
                 "newer_calls_benchmark: the calls gave %lld, where they should give %s%lld\n",
                 static_cast<long long>(sum), *cell == Cell::kVerbose ? "at least " : "",
                 static_cast<long long>(least));
    return 1;
  }
  return 0;
}
