// Error kinds that exist only for tests and benchmarks. Each differs from SentinelError in the one
// way that a test needs: a kind of its own, with or without Is(), with or without equality, or
// one that counts what is asked of it.

#ifndef SENTINEL_MATCH_TESTS_TEST_KINDS_H_
#define SENTINEL_MATCH_TESTS_TEST_KINDS_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sentinel/sentinel_errors.h"

namespace test_kinds {

// Another kind with equality and without Is(): equal to its own kind by text, never to a
// SentinelError, whatever the text.
class PlainError final : public sentinel::ErrorKind<PlainError> {
 public:
  constexpr explicit PlainError(std::string_view text) noexcept : text_(text) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] friend constexpr bool operator==(const PlainError& lhs,
                                                 const PlainError& rhs) noexcept {
    return lhs.text_ == rhs.text_;
  }

 private:
  std::string_view text_;
};

// Another kind with equality and with an Is() that gives a fixed verdict for every target, so
// that a test can tell whose Is() decided.
class VerdictError final : public sentinel::ErrorKind<VerdictError> {
 public:
  constexpr VerdictError(std::string_view text, bool verdict) noexcept
      : text_(text), verdict_(verdict) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] constexpr bool Is(const sentinel::ErrorValue& /*target*/) const noexcept override {
    return verdict_;
  }
  [[nodiscard]] friend constexpr bool operator==(const VerdictError& lhs,
                                                 const VerdictError& rhs) noexcept {
    return lhs.text_ == rhs.text_ && lhs.verdict_ == rhs.verdict_;
  }

 private:
  std::string_view text_;
  bool verdict_;
};

// A kind with equality and without Is() whose values carry a code: errors with one code are
// one error.
class Coded final : public sentinel::ErrorKind<Coded> {
 public:
  constexpr explicit Coded(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "coded"; }
  [[nodiscard]] constexpr int Code() const noexcept { return code_; }
  [[nodiscard]] friend constexpr bool operator==(const Coded& lhs, const Coded& rhs) noexcept {
    return lhs.code_ == rhs.code_;
  }

 private:
  int code_;
};

// A failed lookup, which counts as ErrId by its own Is().
class UserNotFound final : public sentinel::ErrorKind<UserNotFound> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override {
    return "no such user";
  }
  [[nodiscard]] constexpr bool Is(const sentinel::ErrorValue& target) const noexcept override {
    return target.Equals(sentinel::ErrId);
  }
};

// A kind with no equality of its own and no Is(): nothing matches it but SentinelErrors with
// its text.
class OpaqueError final : public sentinel::ErrorKind<OpaqueError> {
 public:
  constexpr explicit OpaqueError(std::string_view text) noexcept : text_(text) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }

 private:
  std::string_view text_;
};

// How often each operation of a CountingError was used.
struct Calls {
  int error = 0;     // Error()
  int is = 0;        // Is()
  int equality = 0;  // operator==
};

// A kind that behaves like SentinelError and counts every operation asked of it.
class CountingError final : public sentinel::ErrorKind<CountingError> {
 public:
  CountingError(std::string_view text, Calls& calls) noexcept : text_(text), calls_(&calls) {}
  [[nodiscard]] std::string_view Error() const noexcept override {
    ++calls_->error;
    return text_;
  }
  [[nodiscard]] bool Is(const sentinel::ErrorValue& target) const noexcept override {
    ++calls_->is;
    return target.Error() == text_;
  }
  [[nodiscard]] friend bool operator==(const CountingError& lhs,
                                       const CountingError& rhs) noexcept {
    ++lhs.calls_->equality;
    return lhs.text_ == rhs.text_;
  }

 private:
  std::string_view text_;
  Calls* calls_;
};

// A kind that wraps the errors in a list it is given, without equality. Its Is() declines, and
// appends the error's text and a space to `visits`, if given, so that a test can see which errors
// matching examined, in order.
class WrappingError final : public sentinel::ErrorKind<WrappingError> {
 public:
  constexpr WrappingError(std::string_view text, std::span<const sentinel::ErrorRef> wrapped,
                          std::string* visits = nullptr) noexcept
      : text_(text), wrapped_(wrapped), visits_(visits) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] constexpr bool Is(const sentinel::ErrorValue& /*target*/) const noexcept override {
    if (visits_ != nullptr) {
      visits_->append(text_).append(" ");
    }
    return false;
  }
  [[nodiscard]] constexpr std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return wrapped_;
  }

 private:
  std::string_view text_;
  std::span<const sentinel::ErrorRef> wrapped_;
  std::string* visits_;
};

// One case of a table of matches: Matches(err, target) is to give `expected`.
struct MatchCase {
  const char* name = "";
  sentinel::ErrorRef err;
  sentinel::ErrorRef target;
  bool expected = false;
};

// A chain of `levels` WrappingErrors with `bottom` below the last one: `bottom` is `levels`
// levels down from Top().
class Chain {
 public:
  Chain(std::size_t levels, sentinel::ErrorRef bottom) : links_(levels) {
    nodes_.reserve(levels);  // no reallocation: each link refers to the next node
    for (std::size_t i = 0; i < levels; ++i) {
      nodes_.emplace_back("link", links_[i]);
    }
    for (std::size_t i = 0; i + 1 < levels; ++i) {
      links_[i][0] = nodes_[i + 1];
    }
    links_.back()[0] = bottom;
  }

  [[nodiscard]] const WrappingError& Top() const { return nodes_.front(); }

 private:
  std::vector<std::array<sentinel::ErrorRef, 1>> links_;
  std::vector<WrappingError> nodes_;
};

}  // namespace test_kinds

#endif  // SENTINEL_MATCH_TESTS_TEST_KINDS_H_
