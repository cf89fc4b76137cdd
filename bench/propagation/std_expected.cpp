// The propagation benchmark on std::expected: a std::error_code for the constant condition, and
// for a message a struct of the code and a std::string, whose message each level that adds
// context extends in place.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

struct StdError {
  std::error_code code;
  std::string message;
};

constexpr std::errc kNotFound = std::errc::no_such_file_or_directory;

template <Case kCase>
using Result =
    std::expected<int, std::conditional_t<kCase == Case::kConstant, std::error_code, StdError>>;

template <Case kCase>
[[gnu::noinline]] Result<kCase> Level(int level, int depth, bool fail) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return std::unexpected(std::make_error_code(kNotFound));
    } else {
      // The code is the condition's value: what the top reads back.
      return std::unexpected(StdError{std::error_code(kNotFoundCode, std::generic_category()),
                                      std::string(UserMessage(kUserId).Text())});
    }
  }
  Result<kCase> below = Level<kCase>(level - 1, depth, fail);
  if (!below) {
    if constexpr (kCase == Case::kContext) {
      if (AddsContext(level, depth)) {
        StdError error = std::move(below).error();
        error.message.insert(0, ": ").insert(0, Context(level, depth));
        return std::unexpected(std::move(error));
      }
    }
    return std::unexpected(std::move(below).error());
  }
  return *below + 1;
}

template <Case kCase>
struct StdExpectedTop {
  static int Call(int depth, bool fail) {
    const Result<kCase> result = Level<kCase>(depth, depth, fail);
    if (result) {
      return *result;
    }
    if constexpr (kCase == Case::kConstant) {
      return result.error() == kNotFound ? 1 : kUnrecognised;
    } else if constexpr (kCase == Case::kMessage) {
      return result.error().code == kNotFound ? 1 : kUnrecognised;
    } else {
      const std::error_code& code = result.error().code;
      return code == kNotFound ? code.value() : kUnrecognised;
    }
  }
};

}  // namespace

std::int64_t StdExpectedCalls(Case which, int depth, std::span<const std::uint8_t> fails) {
  return SumOfCase<StdExpectedTop>(which, depth, fails);
}

}  // namespace propagation
