// Defines error kinds of its own, as the library's documentation shows, matches them against the
// library's sentinels in both directions, and reads a code back out of a wrapped error. Exits 0
// when everything comes out as documented.

#include <sentinel_errors.h>

#include <array>
#include <cstdio>
#include <span>
#include <string_view>

namespace {

// A failed lookup, which also counts as ErrId.
class UserNotFound final : public sentinel::ErrorKind<UserNotFound> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override {
    return "no such user";
  }
  [[nodiscard]] constexpr bool Is(const sentinel::ErrorValue& target) const noexcept override {
    return target.Equals(sentinel::ErrId);
  }
};

// A failed request, which wraps the error it was caused by.
class RequestFailed final : public sentinel::ErrorKind<RequestFailed> {
 public:
  constexpr explicit RequestFailed(sentinel::ErrorRef cause) noexcept : cause_{cause} {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override {
    return "request failed";
  }
  [[nodiscard]] constexpr std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return cause_;
  }

 private:
  std::array<sentinel::ErrorRef, 1> cause_;
};

// An error that carries a code.
class Coded final : public sentinel::ErrorKind<Coded> {
 public:
  constexpr explicit Coded(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "coded"; }
  [[nodiscard]] constexpr int Code() const noexcept { return code_; }

 private:
  int code_;
};

constexpr UserNotFound kUserNotFound{};
static_assert(sentinel::Matches(kUserNotFound, sentinel::ErrId));
static_assert(!sentinel::Matches(sentinel::ErrId, kUserNotFound));

constexpr RequestFailed kFailed{sentinel::ErrId};
static_assert(sentinel::Matches(kFailed, sentinel::ErrId));
static_assert(!sentinel::Matches(sentinel::ErrId, kFailed));

constexpr RequestFailed kFailedLookup{kUserNotFound};
static_assert(sentinel::Matches(kFailedLookup, sentinel::ErrId));

constexpr Coded kNotFound{404};
constexpr RequestFailed kFailedRequest{kNotFound};
static_assert(sentinel::Find<Coded>(kFailedRequest)->Code() == 404);
static_assert(sentinel::Find<Coded>(sentinel::ErrId) == nullptr);

bool Expect(const char* what, bool got, bool expected) {
  std::printf("%s: %s\n", what, got ? "true" : "false");
  return got == expected;
}

}  // namespace

int main() {
  const UserNotFound not_found;
  const RequestFailed failed{not_found};
  bool ok = true;
  ok &= Expect("UserNotFound matches ErrId", sentinel::Matches(not_found, sentinel::ErrId), true);
  ok &= Expect("ErrId matches UserNotFound", sentinel::Matches(sentinel::ErrId, not_found), false);
  ok &= Expect("RequestFailed(UserNotFound) matches ErrId",
               sentinel::Matches(failed, sentinel::ErrId), true);
  ok &= Expect("RequestFailed(UserNotFound) matches ErrTest",
               sentinel::Matches(failed, sentinel::ErrTest), false);
  const Coded unavailable{503};
  const RequestFailed failed_with_code{unavailable};
  const auto* code = sentinel::Find<Coded>(failed_with_code);
  ok &= Expect("Find<Coded>(RequestFailed(Coded{503})) is 503",
               code != nullptr && code->Code() == 503, true);
  return ok ? 0 : 1;
}
