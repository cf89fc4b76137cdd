// The propagation benchmark on std::expected: a std::error_code for the constant condition, and
// for a message a struct of the code, the user's id and a std::string, whose message each level
// that adds context extends in place.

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
  int id;
  std::string message;
};

constexpr std::errc kNotFound = std::errc::no_such_file_or_directory;

template <Case kCase>
using Result =
    std::expected<int, std::conditional_t<kCase == Case::kConstant, std::error_code, StdError>>;

template <Case kCase>
[[gnu::noinline]] Result<kCase> Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return std::unexpected(std::make_error_code(kNotFound));
    } else {
      // The code is the condition's value: what the top reads back.
      return std::unexpected(
          StdError{std::error_code(kNotFoundCode, std::generic_category()), id,
                   std::string(UserMessage(CarriesId(kCase) ? id : kUserId).Text())});
    }
  }
  Result<kCase> below = Level<kCase>(level - 1, depth, fail, id);
  if (!below) {
    if constexpr (HasContext(kCase)) {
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
  static int Call(int depth, bool fail, int id) {
    const Result<kCase> result = Level<kCase>(depth, depth, fail, id);
    if (result) {
      return *result;
    }
    if constexpr (kCase == Case::kConstant) {
      return result.error() == kNotFound ? 1 : kUnrecognised;
    } else {
      const StdError& error = result.error();
      if (error.code != kNotFound) {
        return kUnrecognised;
      }
      if constexpr (kCase == Case::kConstantCode) {
        return error.code.value();
      } else if constexpr (CarriesId(kCase)) {
        return Logged(error.id, error.message);
      } else {
        return 1;
      }
    }
  }
};

}  // namespace

std::int64_t StdExpectedCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<StdExpectedTop>(which, depth, fails, id);
}

}  // namespace propagation
