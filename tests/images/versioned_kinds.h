// Kinds that one spelling of a name can leave ambiguous: two versions of a kind in two inline
// namespaces, templates of library types, and a template of a function that has two overloads.
// Each pair differs in layout, so that taking one for the other would read out of bounds. And a
// kind whose name is one identifier.

#ifndef SENTINEL_MATCH_TESTS_IMAGES_VERSIONED_KINDS_H_
#define SENTINEL_MATCH_TESTS_IMAGES_VERSIONED_KINDS_H_

#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sentinel/sentinel_errors.h"

// A kind at namespace scope, whose name has one component: a lookup that failed.
class Unscoped final : public sentinel::ErrorKind<Unscoped> {
 public:
  constexpr explicit Unscoped(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "unscoped"; }
  [[nodiscard]] friend constexpr bool operator==(const Unscoped& lhs,
                                                 const Unscoped& rhs) noexcept {
    return lhs.code_ == rhs.code_;
  }

 private:
  int code_;
};

namespace store {

inline namespace v1 {

// The first version of a failed lookup: a code.
class NotFound final : public sentinel::ErrorKind<NotFound> {
 public:
  constexpr explicit NotFound(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "not found"; }
  [[nodiscard]] friend constexpr bool operator==(const NotFound& lhs,
                                                 const NotFound& rhs) noexcept {
    return lhs.code_ == rhs.code_;
  }

 private:
  int code_;
};

}  // namespace v1

inline namespace v2 {

// The second version: the keys looked up as well, at the end of a larger layout.
class NotFound final : public sentinel::ErrorKind<NotFound> {
 public:
  constexpr explicit NotFound(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "not found"; }
  [[nodiscard]] friend constexpr bool operator==(const NotFound& lhs,
                                                 const NotFound& rhs) noexcept {
    return lhs.code_ == rhs.code_ && lhs.keys_ == rhs.keys_;
  }

 private:
  int code_;
  std::array<int, 64> keys_{};
};

}  // namespace v2

}  // namespace store

namespace app {

// A value of any type, compared by its operator==.
template <class T>
class Boxed final : public sentinel::ErrorKind<Boxed<T>> {
 public:
  explicit Boxed(T value) : value_(std::move(value)) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "boxed"; }
  [[nodiscard]] const T& Value() const noexcept { return value_; }
  [[nodiscard]] friend bool operator==(const Boxed& lhs, const Boxed& rhs) noexcept {
    return lhs.value_ == rhs.value_;
  }

 private:
  T value_;
};

// Two overloads of one function, whose arguments differ in size.
struct Big {
  std::array<char, 512> bytes{};
};
inline void Parse(int /*number*/) noexcept {}
inline void Parse(const Big& /*big*/) noexcept {}

template <class Function>
struct ArgumentOf;
template <class Argument>
struct ArgumentOf<void (*)(Argument) noexcept> {
  using type = std::remove_cvref_t<Argument>;
};

// A call of `kFunction` that failed, with the argument it was given.
template <auto kFunction>
class CallFailed final : public sentinel::ErrorKind<CallFailed<kFunction>> {
 public:
  using Argument = typename ArgumentOf<decltype(kFunction)>::type;
  explicit CallFailed(const Argument& argument) noexcept : argument_(argument) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "call failed"; }
  [[nodiscard]] const Argument& GivenArgument() const noexcept { return argument_; }

 private:
  Argument argument_;
};

inline constexpr void (*kParseNumber)(int) noexcept = &Parse;
inline constexpr void (*kParseBig)(const Big&) noexcept = &Parse;
using ParseNumberFailed = CallFailed<kParseNumber>;
using ParseBigFailed = CallFailed<kParseBig>;

}  // namespace app

#endif  // SENTINEL_MATCH_TESTS_IMAGES_VERSIONED_KINDS_H_
