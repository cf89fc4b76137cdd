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

// A failed lookup's code, which counts as kNotFound: the same for every call.
class NotFoundCode final : public sentinel::ErrorKind<NotFoundCode, kNotFound> {
 public:
  constexpr explicit NotFoundCode(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "not found"; }
  [[nodiscard]] constexpr int Code() const noexcept { return code_; }

 private:
  int code_;
};
inline constexpr NotFoundCode kNotFoundWithCode{kNotFoundCode};

// A user that does not exist, as a program writes the kind: it counts as kNotFound and keeps
// the id it failed on.
class NoSuchUser final : public sentinel::ErrorKind<NoSuchUser, kNotFound> {
 public:
  explicit NoSuchUser(int id) noexcept : id_(id) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "no such user"; }
  [[nodiscard]] int Id() const noexcept { return id_; }

 private:
  int id_;
};

// The id, when the error carries it with Attach().
struct UserId {
  int value;
};

using Result = std::expected<int, sentinel::Error>;

template <Case kCase>
sentinel::Error Bottom(int id) {
  if constexpr (kCase == Case::kConstant) {
    return kNotFound;
  } else if constexpr (kCase == Case::kUserId) {
    return sentinel::Describe(NoSuchUser{id}, UserMessage(id).Text());
  } else if constexpr (kCase == Case::kUserIdAttached) {
    return sentinel::Attach(sentinel::Describe(kNotFound, UserMessage(id).Text()), UserId{id});
  } else {
    return sentinel::Describe(kNotFoundWithCode, UserMessage(kUserId).Text());
  }
}

template <Case kCase>
[[gnu::noinline]] Result Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    return std::unexpected(Bottom<kCase>(id));
  }
  Result below = Level<kCase>(level - 1, depth, fail, id);
  if (!below) {
    if (HasContext(kCase) && AddsContext(level, depth)) {
      return std::unexpected(sentinel::Wrap(std::move(below).error(), Context(level, depth)));
    }
    return std::unexpected(std::move(below).error());
  }
  return *below + 1;
}

template <Case kCase>
[[gnu::noinline]] Result LevelWithMacros(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    return sentinel::Fail(Bottom<kCase>(id));
  }
  // A level that adds context says so before the call, where the code by hand decides it after
  // a failure: on success, this costs the test of AddsContext() in the cases with context.
  if constexpr (HasContext(kCase)) {
    if (AddsContext(level, depth)) {
      SENTINEL_ASSIGN_OR_RETURN(const int below, LevelWithMacros<kCase>(level - 1, depth, fail, id),
                                Context(level, depth));
      return below + 1;
    }
  }
  SENTINEL_ASSIGN_OR_RETURN(const int below, LevelWithMacros<kCase>(level - 1, depth, fail, id));
  return below + 1;
}

template <Case kCase, bool kMacros>
struct OursTopOf {
  static int Call(int depth, bool fail, int id) {
    const Result result = kMacros ? LevelWithMacros<kCase>(depth, depth, fail, id)
                                  : Level<kCase>(depth, depth, fail, id);
    if (result) {
      return *result;
    }
    const sentinel::Error& err = result.error();
    if (!sentinel::Matches(err, kNotFound)) {
      return kUnrecognised;
    }
    if constexpr (kCase == Case::kConstantCode) {
      const auto* code = sentinel::Find<NotFoundCode>(err);
      return code != nullptr ? code->Code() : kUnrecognised;
    } else if constexpr (kCase == Case::kUserId) {
      const auto* user = sentinel::Find<NoSuchUser>(err);
      return user != nullptr ? Logged(user->Id(), err->Error()) : kUnrecognised;
    } else if constexpr (kCase == Case::kUserIdAttached) {
      const auto* user = sentinel::Find<UserId>(err);
      return user != nullptr ? Logged(user->value, err->Error()) : kUnrecognised;
    } else {
      return 1;
    }
  }
};

template <Case kCase>
using OursTop = OursTopOf<kCase, false>;
template <Case kCase>
using OursMacrosTop = OursTopOf<kCase, true>;

}  // namespace

std::int64_t OursCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<OursTop>(which, depth, fails, id);
}

std::int64_t OursMacrosCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<OursMacrosTop>(which, depth, fails, id);
}

}  // namespace propagation
