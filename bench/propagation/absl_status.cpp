// The propagation benchmark on absl::StatusOr: the code kNotFound, with no message for the
// constant condition; each level that adds context makes a new Status with the context before
// the message, as open-source Abseil offers no other way.

#include <absl/status/status.h>
#include <absl/status/statusor.h>
#include <absl/strings/str_cat.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

// Debian's Abseil has a string_view of its own.
absl::string_view AbslView(std::string_view text) { return {text.data(), text.size()}; }

template <Case kCase>
[[gnu::noinline]] absl::StatusOr<int> Level(int level, int depth, bool fail) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return absl::Status(absl::StatusCode::kNotFound, {});
    } else {
      return absl::NotFoundError(AbslView(UserMessage(kUserId).Text()));
    }
  }
  absl::StatusOr<int> below = Level<kCase>(level - 1, depth, fail);
  if (!below.ok()) {
    if (kCase == Case::kContext && AddsContext(level, depth)) {
      return absl::Status(below.status().code(), absl::StrCat(AbslView(Context(level, depth)), ": ",
                                                              below.status().message()));
    }
    return std::move(below).status();
  }
  return *below + 1;
}

template <Case kCase>
struct AbslTop {
  static int Call(int depth, bool fail) {
    const absl::StatusOr<int> result = Level<kCase>(depth, depth, fail);
    if (result.ok()) {
      return *result;
    }
    if constexpr (kCase == Case::kContext) {
      // The code is the one Abseil carries: its own, kNotFound.
      return absl::IsNotFound(result.status()) ? kNotFoundCode : kUnrecognised;
    } else {
      return absl::IsNotFound(result.status()) ? 1 : kUnrecognised;
    }
  }
};

}  // namespace

std::int64_t AbslCalls(Case which, int depth, std::span<const std::uint8_t> fails) {
  return SumOfCase<AbslTop>(which, depth, fails);
}

}  // namespace propagation
