// The propagation benchmark on this library: std::expected<int, sentinel::Error>, each level
// returning the error it got, moved, and wrapping it where it adds context; written by hand
// (ours), and with Fail() and SENTINEL_ASSIGN_OR_RETURN (ours_macros), which must cost the same.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <utility>

#include "propagation.h"
#include "sentinel/owned_errors.h"

namespace propagation {
namespace {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

// A failed lookup's code, which counts as kNotFound.
class NotFoundCode final : public sentinel::ErrorKind<NotFoundCode, kNotFound> {
 public:
  constexpr explicit NotFoundCode(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "not found"; }
  [[nodiscard]] constexpr int Code() const noexcept { return code_; }

 private:
  int code_;
};
inline constexpr NotFoundCode kNotFoundWithCode{kNotFoundCode};

using Result = std::expected<int, sentinel::Error>;

template <Case kCase>
[[gnu::noinline]] Result Level(int level, int depth, bool fail) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return std::unexpected(sentinel::Error(kNotFound));
    } else {
      return std::unexpected(sentinel::Describe(kNotFoundWithCode, UserMessage(kUserId).Text()));
    }
  }
  Result below = Level<kCase>(level - 1, depth, fail);
  if (!below) {
    if (kCase == Case::kContext && AddsContext(level, depth)) {
      return std::unexpected(sentinel::Wrap(std::move(below).error(), Context(level, depth)));
    }
    return std::unexpected(std::move(below).error());
  }
  return *below + 1;
}

template <Case kCase>
[[gnu::noinline]] Result LevelWithMacros(int level, int depth, bool fail) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return sentinel::Fail(kNotFound);
    } else {
      return sentinel::Fail(sentinel::Describe(kNotFoundWithCode, UserMessage(kUserId).Text()));
    }
  }
  // A level that adds context says so before the call, where the code by hand decides it after
  // a failure: on success, this costs the test of AddsContext() in the context case.
  if constexpr (kCase == Case::kContext) {
    if (AddsContext(level, depth)) {
      SENTINEL_ASSIGN_OR_RETURN(const int below, LevelWithMacros<kCase>(level - 1, depth, fail),
                                Context(level, depth));
      return below + 1;
    }
  }
  SENTINEL_ASSIGN_OR_RETURN(const int below, LevelWithMacros<kCase>(level - 1, depth, fail));
  return below + 1;
}

template <Case kCase, bool kMacros>
struct OursTopOf {
  static int Call(int depth, bool fail) {
    const Result result =
        kMacros ? LevelWithMacros<kCase>(depth, depth, fail) : Level<kCase>(depth, depth, fail);
    if (result) {
      return *result;
    }
    if constexpr (kCase == Case::kContext) {
      const auto* code = sentinel::Find<NotFoundCode>(result.error());
      return sentinel::Matches(result.error(), kNotFound) && code != nullptr ? code->Code()
                                                                             : kUnrecognised;
    } else {
      return sentinel::Matches(result.error(), kNotFound) ? 1 : kUnrecognised;
    }
  }
};

template <Case kCase>
using OursTop = OursTopOf<kCase, false>;
template <Case kCase>
using OursMacrosTop = OursTopOf<kCase, true>;

}  // namespace

std::int64_t OursCalls(Case which, int depth, std::span<const std::uint8_t> fails) {
  return SumOfCase<OursTop>(which, depth, fails);
}

std::int64_t OursMacrosCalls(Case which, int depth, std::span<const std::uint8_t> fails) {
  return SumOfCase<OursMacrosTop>(which, depth, fails);
}

}  // namespace propagation
