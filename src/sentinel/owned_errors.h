// sentinel/owned_errors.h: errors that a program makes at run time and owns, and the calls that
// make, wrap, join and print them.
//
// sentinel_errors.h matches errors that are borrowed: an ErrorRef refers to a value that someone
// else keeps alive. A real program also makes errors as it runs, returns them, keeps them and
// hands them between threads. This header offers, on top of that one:
//
//   Error         owns one error value of any kind, or nothing; copies share the value.
//   MakeError<K>  a K made in one allocation, owned by the Error it gives.
//   Wrap          an error with context added on the way up, wrapping its cause.
//   Describe      an error with a text of its own, wrapping the condition it counts as.
//   Join          several errors as one, wrapping each.
//   operator<<    the text, on a std::ostream; and std::formatter where <format> exists.
//
// and system_errors.h adds to it Condition, a portable condition made from a std::errc, and
// CodeError, a std::error_code with its message (FromErrorCode, FromErrno and, on Windows,
// FromLastError), which matches the Conditions its code is equivalent to.
//
// Example:
//
//   inline constexpr sentinel::SentinelError kNotFound{"not found"};
//
//   sentinel::Error ReadConfig(std::string_view path) {
//     if (!Exists(path)) {
//       return kNotFound;                       // a constant: nothing is allocated
//     }
//     ...
//     return sentinel::MakeError<ParseFailed>(line);  // a value of its own, one allocation
//   }
//
//   sentinel::Error Start(std::string_view path) {
//     // "loading config /x.conf: not found"; an empty cause stays no error.
//     return sentinel::Wrap(ReadConfig(path), "loading config " + std::string(path));
//   }
//
//   if (const sentinel::Error err = Start(path); sentinel::Matches(err, kNotFound)) { ... }
//
// An Error converts to an ErrorRef, so Matches() and Find() take it as they take any error, at
// the same cost. Errors are immutable once made, so copies of one Error may be read, matched and
// dropped on any threads at once: the value is freed when the last copy goes, by the image (the
// program, or the shared library or DLL) that allocated it. Dropping never recurses, whatever
// the depth of an error: the Errors that a destructor drops wait in a list of the thread's until
// it is done. An Error that a shared library's code made or wrapped is dropped before that
// library is unloaded.

#ifndef SENTINEL_ERRORS_OWNED_ERRORS_H_
#define SENTINEL_ERRORS_OWNED_ERRORS_H_

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <version>

#include "sentinel_errors.h"

namespace sentinel {
inline namespace v1 {

class Error;

namespace internal {
struct Owner;
}  // namespace internal

// MovedErrorValue
//
// A value of an error kind that is passed as an rvalue, a temporary or a moved value, as a
// forwarding reference deduces it: Kind is the kind itself, const or not, never a reference.
template <class Kind>
concept MovedErrorValue =
    !std::is_lvalue_reference_v<Kind> && ErrorKindType<std::remove_const_t<Kind>>;

// AnError
//
// The type of an argument to Join()'s variadic form: sentinel::Error itself.
template <class Argument>
concept AnError = std::same_as<std::remove_cvref_t<Argument>, Error>;

// Error
//
// Owns one error value of any kind, or nothing: empty means "no error". It is the size of one
// pointer, and it is made in one of three ways, none of which can refer to an object that dies
// before it:
//   - from an error object of static storage duration, a constant above all
//     (`sentinel::Error err = sentinel::ErrId;`): it refers to that object itself, and nothing
//     is allocated. The compiler refuses any other object here, a local variable among them,
//     since the Error could outlive it; move a local in instead.
//   - from a temporary or moved value of a kind (`return UserNotFound{id};`): the value is moved
//     into one allocation. A SentinelError's text is copied into that allocation too. A kind
//     whose Wrapped() views an array of the value itself is made with MakeError() instead, in
//     place: moved, the view would be of the value it was moved from.
//   - by MakeError(), Wrap(), Describe() and Join().
// A way that allocates reports a failed allocation as operator new does, with std::bad_alloc,
// and leaves nothing allocated.
// Copies share the value and allocate nothing; the value never changes, and copies may be used
// on any threads at once. The count of copies cannot wrap: it has 64 bits.
class SENTINEL_OWNER Error {
 public:
  // No error.
  constexpr Error() noexcept = default;

  // An Error that refers to `constant`, an error object of static storage duration. Implicit, so
  // that a function that returns an Error can return a constant.
  //
  // consteval is what refuses any other object: clang's -Wc++20-compat, in -Weverything, would
  // only say that C++17 had no such word, and this header needs C++20.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wc++20-compat"
#endif
  template <std::derived_from<ErrorValue> Value>
  consteval Error(  // NOLINT(google-explicit-constructor)
      const Value& constant SENTINEL_LIFETIME_BOUND) noexcept
      : value_(&constant) {
    static_assert(internal::ErrorOrKind<Value>::kChecked);
  }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

  // An Error that owns `value`, moved into an allocation of its own. Implicit, so that a
  // function that returns an Error can return a value of any kind.
  template <MovedErrorValue Kind>
  Error(Kind&& value);  // NOLINT(google-explicit-constructor,*-forwarding-reference-overload)

  constexpr Error(const Error& other) noexcept;
  constexpr Error(Error&& other) noexcept;
  constexpr Error& operator=(const Error& other) noexcept;
  constexpr Error& operator=(Error&& other) noexcept;
  constexpr ~Error();

  // True when it holds an error.
  [[nodiscard]] constexpr explicit operator bool() const noexcept { return value_ != nullptr; }

  // The error, borrowed for as long as this Error, or a copy of it, lives.
  [[nodiscard]] constexpr operator ErrorRef() const noexcept  // NOLINT(google-explicit-constructor)
      SENTINEL_LIFETIME_BOUND {
    return value_ == nullptr ? ErrorRef{} : ErrorRef{*Value()};
  }

  // The error. It must not be empty, which a build with assertions checks.
  [[nodiscard]] constexpr const ErrorValue& operator*() const noexcept SENTINEL_LIFETIME_BOUND {
    assert(value_ != nullptr && "sentinel::Error: * of an empty error");
    return *Value();
  }
  [[nodiscard]] constexpr const ErrorValue* operator->() const noexcept SENTINEL_LIFETIME_BOUND {
    assert(value_ != nullptr && "sentinel::Error: -> of an empty error");
    return Value();
  }

 private:
  friend struct internal::Owner;

  // An Error that owns what `owner` heads, whose one reference it takes over.
  explicit Error(internal::Owner* owner) noexcept;

  [[nodiscard]] constexpr const ErrorValue* Value() const noexcept;
  [[nodiscard]] internal::Owner* OwnerOrNull() const noexcept;
  constexpr void Retain() const noexcept;
  constexpr void Release() noexcept;

  // Null for no error; the constant itself; or, for an owned value, the address of its Owner
  // with the lowest bit set, which an error value's address never has.
  const ErrorValue* value_ = nullptr;
};

// MakeError<Kind>()
//
// An Error that owns a Kind constructed from `args`, in exactly one allocation. For a
// SentinelError, `MakeError<SentinelError>(text)` copies the text into that allocation, so that
// the Error never depends on where the text came from; it then equals every SentinelError with
// the same text, the sentinels among them.
template <ErrorKindType Kind, class... Args>
[[nodiscard]] Error MakeError(Args&&... args);

// Wrap()
//
// An error whose text is `context`, ": " and the cause's text, and which wraps `cause`, so that
// Matches() and Find() reach the cause through it. The wrap of an empty cause is empty, and
// allocates nothing: no error stays no error.
//
// The context is copied; the cause's text is not. The whole text is built the first time Error()
// is asked for it, from the errors it is made of, in one allocation, and kept with the error for
// every later ask; threads that ask at once each get that one text. Where there is not the memory
// to build it, Error() gives kTextUnavailable, and tries again when next asked.
//
// A cause that no other Error shares, as one moved in is, gets the wrap stacked in its own
// allocation while that has room (four wraps with contexts of 32 bytes): an error that gains
// context at each level of its way up stays in one or two allocations. Otherwise the wrap takes
// one. The error below a wrap never changes: whatever refers to it goes on seeing it as it was.
[[nodiscard]] SENTINEL_API Error Wrap(Error cause, std::string_view context);

// Describe()
//
// An error whose text is `text` exactly, and which wraps `condition`, so that Matches() and
// Find() reach the condition through it: one call for an error that says what happened in its
// own words and counts as a condition the program decides on, such as
// `Describe(kBadInput, "bad user id \"abc\"")`. The text is copied; it is stacked on its
// condition, or takes an allocation, as a Wrap() does. An empty condition gives an empty result.
[[nodiscard]] SENTINEL_API Error Describe(Error condition, std::string_view text);

// Join()
//
// One error that wraps each of `errors` that is not empty, in order, so that Matches() and
// Find() reach each of them; its text is their texts, each after a line feed but the first,
// built when first asked, as a Wrap()'s is. Made in one allocation. If every error given is
// empty, the result is empty.
[[nodiscard]] SENTINEL_API Error Join(std::span<const Error> errors);
[[nodiscard]] SENTINEL_API Error Join(std::initializer_list<Error> errors);
template <AnError... Errors>
[[nodiscard]] Error Join(const Errors&... errors) {
  const std::array<Error, sizeof...(Errors)> all{errors...};
  return Join(std::span<const Error>(all));
}

// operator<<
//
// Writes the error's text, as Error() gives it, or "<no error>" for an empty one: no message is
// ever left out silently, and the angle brackets tell that this is not an error's text. One
// overload serves every error: an ErrorRef, an Error, and a value of any kind, a constant such as
// ErrId or what `*err` gives, each of which converts to an ErrorRef.
SENTINEL_API std::ostream& operator<<(std::ostream& out, ErrorRef err);

// The text written for an empty Error or ErrorRef.
SENTINEL_IMAGE_LOCAL inline constexpr std::string_view kNoErrorText = "<no error>";

// What Error() gives for an error of Wrap() or Join() whose text there is not the memory to
// build (see Wrap()). It is not kept: a later Error() tries again.
SENTINEL_IMAGE_LOCAL inline constexpr std::string_view kTextUnavailable =
    "<error text unavailable: out of memory>";

}  // namespace v1
}  // namespace sentinel

// How it works. Nothing below is part of the interface.
#include "internal/owner.h"  // IWYU pragma: export

#if defined(__cpp_lib_format)
#include <format>

// Formats an ErrorRef, an Error or a value of any kind as its text, or "<no error>", with the
// options of a string.
template <>
struct std::formatter<sentinel::ErrorRef> : std::formatter<std::string_view> {
  auto format(sentinel::ErrorRef err, std::format_context& context) const {
    return std::formatter<std::string_view>::format(err ? err->Error() : sentinel::kNoErrorText,
                                                    context);
  }
};
template <>
struct std::formatter<sentinel::Error> : std::formatter<sentinel::ErrorRef> {};
template <std::derived_from<sentinel::ErrorValue> Value>
struct std::formatter<Value> : std::formatter<sentinel::ErrorRef> {};
#endif

#endif  // SENTINEL_ERRORS_OWNED_ERRORS_H_
