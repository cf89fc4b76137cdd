// Defines error kinds of its own, as the library's documentation shows, matches them against the
// library's sentinels in both directions, reads a code back out of a wrapped error, and makes,
// wraps, joins and prints errors it owns. Exits 0 when everything comes out as documented.
// Built with EXPECTED_SENTINEL_VERSION, it checks that the headers it found are of that version.

#include <sentinel/owned_errors.h>
#include <sentinel/sentinel_errors.h>
#include <sentinel/system_errors.h>
#include <sentinel/version.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

static_assert(SENTINEL_VERSION == SENTINEL_VERSION_MAJOR * 10000 + SENTINEL_VERSION_MINOR * 100 +
                                      SENTINEL_VERSION_PATCH);
#ifdef EXPECTED_SENTINEL_VERSION
static_assert(SENTINEL_VERSION == EXPECTED_SENTINEL_VERSION, "the headers of another version");
#endif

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

  const sentinel::Error owned = sentinel::Join(
      sentinel::Wrap(Coded{404}, "user " + std::to_string(7)), sentinel::Error{sentinel::ErrId});
  std::ostringstream printed;
  printed << owned << "|" << sentinel::ErrTest;
  ok &= Expect("the owned errors print as their texts",
               printed.str() == "user 7: coded\nWrong ID|Wrong Test", true);
  const auto* owned_code = sentinel::Find<Coded>(owned);
  ok &= Expect("Find<Coded>(Join(Wrap(Coded{404}), ErrId)) is 404",
               owned_code != nullptr && owned_code->Code() == 404, true);
  ok &= Expect("Join(Wrap(Coded{404}), ErrId) matches ErrId",
               sentinel::Matches(owned, sentinel::ErrId), true);

  // An error of the library's own kind, made inside the library: where the library is a shared
  // one, its record is the library's, and the program's record of the kind is its own.
  const sentinel::Error missing = sentinel::FromErrno(ENOENT);
  ok &= Expect(
      "FromErrno(ENOENT) matches no_such_file_or_directory",
      sentinel::Matches(missing, sentinel::Condition{std::errc::no_such_file_or_directory}), true);
  const auto* errno_code = sentinel::Find<sentinel::CodeError>(missing);
  ok &= Expect("Find<CodeError>(FromErrno(ENOENT)) is ENOENT",
               errno_code != nullptr && errno_code->Code().value() == ENOENT, true);
  return ok ? 0 : 1;
}
