// Runs one cell of the propagation benchmark: a library's calls of one case, at one depth, with a
// share of the calls failing, so that bench/propagation.sh can count the instructions of RunCalls()
// alone under callgrind, and the allocations under memcheck.
//
//   propagation_benchmark LIBRARY CASE DEPTH FAILING_PERCENT CALLS
//
// LIBRARY is ours, ours_macros, std_expected, absl, llvm, outcome, leaf or exceptions; CASE
// constant, message, constant-code, user-id or user-id-attached; DEPTH a multiple of 4. It
// prints the sum of what the calls gave, and fails if that is not what every call should have
// given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "propagation.h"

namespace {

using propagation::Case;

constexpr auto kLibraries = std::to_array<std::pair<std::string_view, propagation::Calls>>({
    {"ours", propagation::OursCalls},
    {"ours_macros", propagation::OursMacrosCalls},
    {"std_expected", propagation::StdExpectedCalls},
    {"absl", propagation::AbslCalls},
    {"llvm", propagation::LlvmCalls},
    {"outcome", propagation::OutcomeCalls},
    {"leaf", propagation::LeafCalls},
    {"exceptions", propagation::ExceptionCalls},
});

constexpr auto kCases = std::to_array<std::pair<std::string_view, Case>>({
    {"constant", Case::kConstant},
    {"message", Case::kMessage},
    {"constant-code", Case::kConstantCode},
    {"user-id", Case::kUserId},
    {"user-id-attached", Case::kUserIdAttached},
});

// Which of `calls` calls fail: `percent` of them, spread evenly.
std::vector<std::uint8_t> Failing(int percent, int calls) {
  std::vector<std::uint8_t> fails(static_cast<std::size_t>(calls));
  for (int i = 0; i < calls; ++i) {
    fails[static_cast<std::size_t>(i)] = (i + 1) * percent / 100 != i * percent / 100 ? 1 : 0;
  }
  return fails;
}

// What callgrind counts: everything from here down.
[[gnu::noinline]] std::int64_t RunCalls(propagation::Calls calls, Case which, int depth,
                                        std::span<const std::uint8_t> fails, int id) {
  return calls(which, depth, fails, id);
}

// The user's id, which the compiler must not know: read where it cannot see what is written.
volatile int user_id = propagation::kUserId;

template <class Table>
auto Named(const Table& table, std::string_view name) -> decltype(table.front().second) {
  for (const auto& [entry_name, entry] : table) {
    if (entry_name == name) {
      return entry;
    }
  }
  std::fprintf(stderr, "propagation_benchmark: unknown name: %.*s\n", static_cast<int>(name.size()),
               name.data());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() != 6) {
    std::fputs("usage: propagation_benchmark LIBRARY CASE DEPTH FAILING_PERCENT CALLS\n", stderr);
    return 2;
  }
  const propagation::Calls calls = Named(kLibraries, args[1]);
  const Case which = Named(kCases, args[2]);
  const int depth = std::atoi(args[3]);
  const int percent = std::atoi(args[4]);
  const int call_count = std::atoi(args[5]);
  if (depth < 4 || depth % 4 != 0 || percent < 0 || percent > 100 || call_count < 0) {
    std::fputs("propagation_benchmark: DEPTH is a multiple of 4, FAILING_PERCENT 0 to 100\n",
               stderr);
    return 2;
  }
  const std::vector<std::uint8_t> fails = Failing(percent, call_count);
  const int id = user_id;
  const std::int64_t sum = RunCalls(calls, which, depth, fails, id);

  const int failed = which == Case::kConstantCode ? propagation::kNotFoundCode
                     : propagation::CarriesId(which)
                         ? id + static_cast<int>(propagation::LoggedTextSize(id))
                         : 1;
  std::int64_t expected = 0;
  for (const std::uint8_t fail : fails) {
    expected += fail == 0 ? depth : failed;
  }
  std::printf("%lld\n", static_cast<long long>(sum));
  if (sum != expected) {
    std::fprintf(stderr, "propagation_benchmark: the calls gave %lld, not %lld\n",
                 static_cast<long long>(sum), static_cast<long long>(expected));
    return 1;
  }
  return 0;
}
