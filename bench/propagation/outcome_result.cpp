// The propagation benchmark on Boost.Outcome: std_result<int>, a std::error_code, for the
// constant condition, and for a message a result whose error is a code, the user's id and a
// std::string. Each level returns what fails with BOOST_OUTCOME_TRY, and one that adds context
// extends the message in place.

#include <boost/outcome/std_result.hpp>
#include <boost/outcome/try.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

namespace outcome = boost::outcome_v2;

struct StdError {
  std::error_code code;
  int id;
  std::string message;
};

// The message and context cases match only because kNotFoundCode, 2 in the generic category, is
// this condition's value; with another number there, the top would give kUnrecognised.
constexpr std::errc kNotFound = std::errc::no_such_file_or_directory;

// StdError is no error code that Outcome could throw from value(), so the policy is named: value()
// on a failure terminates, and callers test the result first.
template <Case kCase>
using Result = std::conditional_t<kCase == Case::kConstant, outcome::std_result<int>,
                                  outcome::std_result<int, StdError, outcome::policy::terminate>>;

template <Case kCase>
[[gnu::noinline]] Result<kCase> Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return outcome::failure(std::make_error_code(kNotFound));
    } else {
      return outcome::failure(
          StdError{std::error_code(kNotFoundCode, std::generic_category()), id,
                   std::string(UserMessage(CarriesId(kCase) ? id : kUserId).Text())});
    }
  }
  if constexpr (HasContext(kCase)) {
    if (AddsContext(level, depth)) {
      Result<kCase> below = Level<kCase>(level - 1, depth, fail, id);
      if (!below) {
        StdError error = std::move(below).error();
        error.message.insert(0, ": ").insert(0, Context(level, depth));
        return outcome::failure(std::move(error));
      }
      return below.value() + 1;
    }
  }
  BOOST_OUTCOME_TRY(value, Level<kCase>(level - 1, depth, fail, id));
  return value + 1;
}

template <Case kCase>
struct OutcomeTop {
  static int Call(int depth, bool fail, int id) {
    const Result<kCase> result = Level<kCase>(depth, depth, fail, id);
    if (result) {
      return result.value();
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

std::int64_t OutcomeCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<OutcomeTop>(which, depth, fails, id);
}

}  // namespace propagation
