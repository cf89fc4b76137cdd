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
//   Fail          what a function returns to fail, as an Error or an expected's error.
//   SENTINEL_RETURN_IF_ERROR, SENTINEL_ASSIGN_OR_RETURN
//                 propagation in one line, with context if given.
//   Attach        a value of any type carried by an error, which Find<T>() gives back;
//                 Unowned, for a pointer the caller keeps alive.
//   Ignore        a failure dropped on purpose. Error is [[nodiscard]], and in checked builds
//                 a failure dropped without having been looked at is reported, through the
//                 handler that SetUncheckedErrorHandler() sets (see "Checked builds").
//   SourceOf      where in the source an owned error was made, which every call that makes
//                 one records.
//   Verbose       the error and every error it reaches, one per line, with their kinds,
//                 attached values and source locations; also std::format("{:v}", err).
//   ThrowIfError, FromCurrentException
//                 errors thrown as exceptions, and exceptions caught as errors.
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
#include <exception>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "sentinel_errors.h"

namespace sentinel {
inline namespace v1 {

// SourceLocation
//
// A place in the source code, where an owned error was made: its file, line, column and function,
// as std::source_location gives them. The calls that make owned errors take one as their last
// parameter, defaulted to where they are called from: callers never pass it. It is one pointer
// and the same type in every build; where the standard library has no std::source_location
// (clang 14 with libstdc++), it is always empty and no error points to one.
class SourceLocation {
 public:
  constexpr SourceLocation() noexcept = default;
#if defined(__cpp_lib_source_location)
  // NOLINTNEXTLINE(google-explicit-constructor): the default argument of every call
  constexpr SourceLocation(const std::source_location& where) noexcept : where_(where) {}

  [[nodiscard]] constexpr std::uint_least32_t Line() const noexcept { return where_.line(); }
  [[nodiscard]] constexpr std::uint_least32_t Column() const noexcept { return where_.column(); }
  [[nodiscard]] constexpr const char* FileName() const noexcept { return where_.file_name(); }
  [[nodiscard]] constexpr const char* FunctionName() const noexcept {
    return where_.function_name();
  }

 private:
  std::source_location where_;
#else
  // NOLINTBEGIN(readability-convert-member-functions-to-static): as std::source_location's
  [[nodiscard]] constexpr std::uint_least32_t Line() const noexcept { return 0; }
  [[nodiscard]] constexpr std::uint_least32_t Column() const noexcept { return 0; }
  [[nodiscard]] constexpr const char* FileName() const noexcept { return ""; }
  [[nodiscard]] constexpr const char* FunctionName() const noexcept { return ""; }
  // NOLINTEND(readability-convert-member-functions-to-static)

 private:
  [[maybe_unused]] const void* where_ = nullptr;  // the size that blocks keep for a location
#endif
};

namespace internal {
// What the default arguments ask for the caller's location.
#if defined(__cpp_lib_source_location)
using StdSourceLocation = std::source_location;
#else
struct StdSourceLocation {
  [[nodiscard]] static constexpr SourceLocation current() noexcept { return {}; }
};
#endif
}  // namespace internal

class Error;

namespace internal {
struct Owner;

// The mark of a Failure made by Fail() or the propagation macros, which make its error ready.
struct FailureMadeReady {};

// An expected whose error is an Error, std::expected<T, sentinel::Error> or tl::expected<T,
// sentinel::Error>: what Fail() and the propagation macros return from.
template <class Result>
concept ExpectedOfError = requires {
  typename Result::value_type;
  typename Result::unexpected_type;
}
&&std::same_as<typename Result::error_type, Error>;
}  // namespace internal

// MovedErrorValue
//
// A value of an error kind that is passed as an rvalue, a temporary or a moved value, as a
// forwarding reference deduces it: Kind is the kind itself, const or not, never a reference.
template <class Kind>
concept MovedErrorValue =
    !std::is_lvalue_reference_v<Kind> && ErrorKindType<std::remove_const_t<Kind>>;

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
//
// An Error is [[nodiscard]]: a call whose failure is dropped unread draws the compilers' warning,
// and Ignore() says that it is dropped on purpose. In checked builds, a failure dropped without
// having been looked at is reported (see "Checked builds" below).
class [[nodiscard]] SENTINEL_OWNER Error {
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

  // An Error that owns `value`, moved into an allocation of its own, made at `where`. Implicit,
  // so that a function that returns an Error can return a value of any kind.
  template <MovedErrorValue Kind>
  SENTINEL_INTERNAL_ALWAYS_INLINE Error(  // NOLINT(*-explicit-constructor,*-forwarding-reference-*)
      Kind&& value, SourceLocation where = internal::StdSourceLocation::current());

  // A copy is a look at the error (see "Checked builds").
  constexpr Error(const Error& other) noexcept;
  constexpr Error(Error&& other) noexcept;
  constexpr Error& operator=(const Error& other) noexcept;
  constexpr Error& operator=(Error&& other) noexcept;
  constexpr ~Error();

  // True when it holds an error.
  [[nodiscard]] constexpr explicit operator bool() const noexcept;

  // The error, borrowed for as long as this Error, or a copy of it, lives.
  [[nodiscard]] constexpr operator ErrorRef() const noexcept  // NOLINT(google-explicit-constructor)
      SENTINEL_LIFETIME_BOUND;

  // The error. It must not be empty, which a build with assertions checks.
  [[nodiscard]] constexpr const ErrorValue& operator*() const noexcept SENTINEL_LIFETIME_BOUND;
  [[nodiscard]] constexpr const ErrorValue* operator->() const noexcept SENTINEL_LIFETIME_BOUND;

 private:
  friend struct internal::Owner;

  // An Error that owns what `owner` heads, whose one reference it takes over.
  explicit Error(internal::Owner* owner) noexcept;

  [[nodiscard]] constexpr const ErrorValue* Value() const noexcept;
  // The value, read as a look at it (see "Checked builds").
  [[nodiscard]] constexpr const ErrorValue* LookedValue() const noexcept;
  [[nodiscard]] internal::Owner* OwnerOrNull() const noexcept;
  constexpr void Retain() const noexcept;
  constexpr void Release() noexcept;

  // Null for no error; the constant itself; or, for an owned value, the address of its Owner
  // with the lowest bit set, which an error value's address never has.
  const ErrorValue* value_ = nullptr;
};

// MakeError<Kind>()
//
// An Error that owns a Kind constructed from `args`, in exactly one allocation, and records where
// it was called from. For a SentinelError, `MakeError<SentinelError>(text)` copies the text into
// that allocation, so that the Error never depends on where the text came from; it then equals
// every SentinelError with the same text, the sentinels among them.
//
// It takes up to six arguments: C++ has no way to default a parameter after a pack. A kind made
// from more is moved in: `sentinel::Error(Kind{a, b, c, d, e, f, g})`.
SENTINEL_INTERNAL_CHECKED_BEGIN
template <ErrorKindType Kind>
[[nodiscard]] Error MakeError(SourceLocation where = internal::StdSourceLocation::current());
template <ErrorKindType Kind, class A>
[[nodiscard]] Error MakeError(A&& a, SourceLocation where = internal::StdSourceLocation::current());
template <ErrorKindType Kind, class A, class B>
[[nodiscard]] Error MakeError(A&& a, B&& b,
                              SourceLocation where = internal::StdSourceLocation::current());
template <ErrorKindType Kind, class A, class B, class C>
[[nodiscard]] Error MakeError(A&& a, B&& b, C&& c,
                              SourceLocation where = internal::StdSourceLocation::current());
template <ErrorKindType Kind, class A, class B, class C, class D>
[[nodiscard]] Error MakeError(A&& a, B&& b, C&& c, D&& d,
                              SourceLocation where = internal::StdSourceLocation::current());
template <ErrorKindType Kind, class A, class B, class C, class D, class E>
[[nodiscard]] Error MakeError(A&& a, B&& b, C&& c, D&& d, E&& e,
                              SourceLocation where = internal::StdSourceLocation::current());
template <ErrorKindType Kind, class A, class B, class C, class D, class E, class F>
[[nodiscard]] Error MakeError(A&& a, B&& b, C&& c, D&& d, E&& e, F&& f,
                              SourceLocation where = internal::StdSourceLocation::current());
SENTINEL_INTERNAL_CHECKED_END

// Wrap()
//
// An error whose text is `context`, ": " and the cause's text, and which wraps `cause`, so that
// Matches() and Find() reach the cause through it. The wrap of an empty cause is empty, and
// allocates nothing: no error stays no error.
//
// The context is copied; the cause's text is not. The whole text is built the first time Error()
// is asked for it, in one walk over the errors it is made of that needs no recursion, however
// deep, with one copy of its bytes, and kept with the error for every later ask; threads that
// ask at once each get that one text. Where the cause's text was asked for before, and nothing
// has been written before it, the context is written there, just before it, and the two texts
// share its allocation: so the texts of a chain of wraps, joins and attachments, every level's
// asked on its way up, take at most six times the longest of them. Where there is not the memory
// to build it, or an error it is made of gives kTextUnavailable, Error() gives kTextUnavailable
// itself, never a part of the text, keeps nothing, and tries again when next asked.
//
// A cause that no other Error shares, as one moved in is, gets the wrap stacked in its own
// allocation while that has room (four wraps with contexts of 32 bytes): an error that gains
// context at each level of its way up stays in one or two allocations. Otherwise the wrap takes
// one. The error below a wrap never changes: whatever refers to it goes on seeing it as it was.
SENTINEL_INTERNAL_CHECKED_BEGIN
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
Wrap(Error cause, std::string_view context,
     SourceLocation where = internal::StdSourceLocation::current());
SENTINEL_INTERNAL_CHECKED_END

// Describe()
//
// An error whose text is `text` exactly, and which wraps `condition`, so that Matches() and
// Find() reach the condition through it: one call for an error that says what happened in its
// own words and counts as a condition the program decides on, such as
// `Describe(kBadInput, "bad user id \"abc\"")`. The text is copied; it is stacked on its
// condition, or takes an allocation, as a Wrap() does. An empty condition gives an empty result.
SENTINEL_INTERNAL_CHECKED_BEGIN
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
Describe(Error condition, std::string_view text,
         SourceLocation where = internal::StdSourceLocation::current());
SENTINEL_INTERNAL_CHECKED_END

// Join()
//
// One error that wraps each of `errors` that is not empty, in order, so that Matches() and
// Find() reach each of them; its text is their texts, each after a line feed but the first,
// built when first asked, as a Wrap()'s is. Made in one allocation. If every error given is
// empty, the result is empty.
//
// Up to eight errors may be given one by one, `Join(a, b, c)`; more, as a list or a span. Joining
// errors is a look at each of them (see "Checked builds").
SENTINEL_INTERNAL_CHECKED_BEGIN
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
Join(std::span<const Error> errors, SourceLocation where = internal::StdSourceLocation::current());
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
Join(std::initializer_list<Error> errors,
     SourceLocation where = internal::StdSourceLocation::current());
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error Join(
    const Error& first, const Error& second = {}, const Error& third = {}, const Error& fourth = {},
    const Error& fifth = {}, const Error& sixth = {}, const Error& seventh = {},
    const Error& eighth = {}, SourceLocation where = internal::StdSourceLocation::current());
SENTINEL_INTERNAL_CHECKED_END

// operator<<
//
// Writes the error's text, as Error() gives it, or "<no error>" for an empty one: no message is
// ever left out silently, and the angle brackets tell that this is not an error's text. One
// overload serves every error: an ErrorRef, an Error, and a value of any kind, a constant such as
// ErrId or what `*err` gives, each of which converts to an ErrorRef.
SENTINEL_API std::ostream& operator<<(std::ostream& out, ErrorRef err);

// kFailureWithoutError
//
// What a failure is that was reported without an error: Fail() of an empty Error, an expected
// holding an empty Error that the propagation macros pass on, an ErrorException made of an
// empty Error, and FromCurrentException() outside a catch block each give an error that matches
// it and records where that happened, and report it (Misuse::kEmptyFailure), in every
// build alike. So a failed result always holds an error that says what happened, and a caller
// that matches or prints it is never told "no error".
inline constexpr SentinelError kFailureWithoutError{"a failure was reported without an error"};

// Checked builds
//
// Where SENTINEL_CHECKED is 1, by default where NDEBUG is not defined, the failures that code
// makes must be looked at: one dropped without anyone having looked at it is reported once, with
// its verbose form, which says where it was made and every wrap on its way. The report goes to
// the handler that SetUncheckedErrorHandler() sets; by default it is written to standard error
// and the program aborts, so that a test that drops a failure fails and says where.
//
// What checked code makes is to be looked at: MakeError(), an Error made from a value moved in,
// Wrap(), Describe(), Join(), Attach(), FromErrno() and the others, FromCurrentException(), and
// what Fail() and the propagation macros pass on to their caller. Looking at an error is testing
// it (operator bool), converting it to an ErrorRef (as Matches(), FirstMatch(), Find() and
// printing it do), `*` and `->`, SourceOf(), Verbose, a copy, Join(), and Ignore(). A move or a
// return hands the duty to look on with the error. A failed expected is no exception: testing
// the expected does not look at its error, and a caller that drops one unread calls Ignore(). An
// error kept by another error (a Wrap()'s cause, a Join()'s errors, a kind's member) is never
// reported itself: the error that keeps it is. An ErrorException's error is looked at by
// whoever catches it. A constant (`return kNotFound;`) has no block to keep the mark in, and is
// never reported; one returned with Fail() is given a block in checked code.
//
// What it costs: in an unchecked translation unit nothing is marked; a look at an owned error
// that is there is a relaxed load of its block and a branch, in every build (an empty Error
// costs nothing more); the first look at a marked one stores. The library tests the mark where
// it drops a block, in every build: a branch on a load it makes anyway.
//
// A program may mix checked and unchecked translation units. Looks are seen wherever they are
// made, so what checked code makes may be handled by code of either kind, and keeps its mark as
// unchecked code passes it on; what unchecked code makes is never reported.

// Misuse
//
// What a report says went wrong.
enum class Misuse : unsigned char {
  kUnchecked,     // a failure dropped without having been looked at, in a checked build
  kEmptyFailure,  // a failure reported without an error (see kFailureWithoutError)
};

// SetUncheckedErrorHandler()
//
// Sets what a report does, process-wide, and gives what it did before; null restores the
// default, which writes the report to standard error, with the error's verbose form, and
// aborts. The handler gets what went wrong and the error, which it may keep; it must not throw.
// A handler that returns lets the program go on: the dropped failure is then freed, and the
// failure without an error is returned as kFailureWithoutError. Reports may come from any
// thread, and may come while a destructor runs.
using UncheckedErrorHandler = void (*)(Misuse misuse, const Error& err) noexcept;
SENTINEL_API UncheckedErrorHandler SetUncheckedErrorHandler(UncheckedErrorHandler handler) noexcept;

// Ignore()
//
// Drops a failure on purpose: marks `err`, or the error of an expected that holds one, as looked
// at, in checked and unchecked code alike. `sentinel::Ignore(Remove(path));`
inline void Ignore(const Error& err) noexcept;
template <internal::ExpectedOfError Result>
void Ignore(const Result& result) noexcept {
  if (!result.has_value()) {
    Ignore(result.error());
  }
}

// Failure
//
// What Fail() gives: an error on its way to be returned, which converts to an Error and to any
// std::expected<T, sentinel::Error> or tl::expected<T, sentinel::Error>, as the unexpected value.
// It never holds "no error". Use it only as a return value.
class [[nodiscard]] Failure {
 public:
  // What Fail() and the propagation macros make of an error they have made ready.
  Failure(Error err, internal::FailureMadeReady /*tag*/) noexcept : error_(std::move(err)) {}

  // NOLINTNEXTLINE(google-explicit-constructor): returned as the function's own result type
  operator Error() && noexcept { return std::move(error_); }
  template <class Result>
  requires internal::ExpectedOfError<Result>
  operator Result() &&  // NOLINT(google-explicit-constructor)
  {
    return Result(typename Result::unexpected_type(std::move(error_)));
  }

 private:
  Error error_;
};

// Fail()
//
// What a function whose result is an Error, or an expected whose error is an Error, returns to
// fail with `err`: `return sentinel::Fail(kNotFound);` returns a constant without allocating,
// `return sentinel::Fail(std::move(err));` an Error it has, and `return sentinel::Fail(
// ParseFailed{line});` a value of a kind, moved into one allocation. An empty `err` gives an
// error that matches kFailureWithoutError, made here, and is reported (see kFailureWithoutError).
// The caller must look at the failure (see "Checked builds").
SENTINEL_INTERNAL_CHECKED_BEGIN
[[nodiscard]] inline Failure Fail(
    Error err, SourceLocation where = internal::StdSourceLocation::current()) noexcept;
SENTINEL_INTERNAL_CHECKED_END

// SENTINEL_RETURN_IF_ERROR(expr)
// SENTINEL_RETURN_IF_ERROR(expr, context)
//
// Evaluates `expr`, an Error or an expected whose error is an Error, once. If it holds an error,
// returns it from the enclosing function, whose result may be an Error or an expected of any
// value type; with `context`, a text wraps it as Wrap(error, context) does, and any other value
// is attached to it as Attach(error, context) does. `context` is evaluated only then, so building
// it costs nothing on success. One statement, which may stand wherever a statement may, and
// leaves no name behind:
//
//   sentinel::Error Save(const Config& config) {
//     SENTINEL_RETURN_IF_ERROR(Validate(config));
//     SENTINEL_RETURN_IF_ERROR(WriteFile(config.path), "saving " + config.path);
//     SENTINEL_RETURN_IF_ERROR(Sync(config.path), sentinel::FileName{config.path});
//     return {};
//   }
//
// An `expr` with a comma outside parentheses (a template's arguments) is put in parentheses. The
// failure it returns is never empty: an expected that holds an empty Error is a failure without
// an error (see kFailureWithoutError). An `expr` of any other type does not compile, with a
// message that says so; nor does a use in a function whose result cannot hold the error, where
// the compiler says that it cannot convert a sentinel::Failure to that result. The values of the
// SENTINEL_ON_FAILURE guards in scope are attached to what it returns.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): it returns from its caller
#define SENTINEL_RETURN_IF_ERROR(...)                                              \
  SENTINEL_INTERNAL_PICK_2(__VA_ARGS__, SENTINEL_INTERNAL_RETURN_IF_ERROR_WRAPPED, \
                           SENTINEL_INTERNAL_RETURN_IF_ERROR, unused)              \
  (return, "SENTINEL_RETURN_IF_ERROR",                                             \
         SENTINEL_INTERNAL_CONCAT(sentinel_internal_result_, __COUNTER__), __VA_ARGS__)

// SENTINEL_ASSIGN_OR_RETURN(lhs, expr)
// SENTINEL_ASSIGN_OR_RETURN(lhs, expr, context)
//
// Evaluates `expr`, an expected whose error is an Error, once. If it holds an error, returns it
// from the enclosing function as SENTINEL_RETURN_IF_ERROR does, with `context` if given;
// otherwise moves its value into `lhs`, which is a declaration (`auto config`, `const auto& c`,
// `(const auto& [name, id])`) or an existing variable; an `lhs` with a comma, as a structured
// binding has, is put in parentheses. The expected is kept by value in the enclosing scope, so an
// `lhs` that is a reference refers to that copy, never into a temporary of `expr`:
//
//   tl::expected<int, sentinel::Error> Port(std::string_view path) {
//     SENTINEL_ASSIGN_OR_RETURN(auto config, ReadConfig(path), "reading the port");
//     SENTINEL_ASSIGN_OR_RETURN((const auto& [name, port]), Entry(config, "port"));
//     return port;
//   }
//
// It declares `lhs` in the enclosing scope, so it is not the body of an `if` or a loop without
// braces: there the compiler says that a name which begins
// SENTINEL_ASSIGN_OR_RETURN_is_not_the_body_of_an_unbraced_if_or_loop is not declared. An `expr`
// that is not an expected of an Error (a plain Error is taken by SENTINEL_RETURN_IF_ERROR), and an
// `lhs` with a comma outside parentheses where a context is also given, do not compile, each
// with a message that says so; where no context is given, such an `lhs` is told by its unpaired
// bracket. Its own names are unique to each use, so uses in one another's arguments do not
// shadow.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): it returns from its caller
#define SENTINEL_ASSIGN_OR_RETURN(...)                                                           \
  SENTINEL_INTERNAL_PICK_4(__VA_ARGS__, SENTINEL_INTERNAL_ASSIGN_OR_RETURN_COMMA,                \
                           SENTINEL_INTERNAL_ASSIGN_OR_RETURN_WRAPPED,                           \
                           SENTINEL_INTERNAL_ASSIGN_OR_RETURN, unused)                           \
  (return, "SENTINEL_ASSIGN_OR_RETURN",                                                          \
         SENTINEL_INTERNAL_CONCAT(                                                               \
             SENTINEL_ASSIGN_OR_RETURN_is_not_the_body_of_an_unbraced_if_or_loop_, __COUNTER__), \
         __VA_ARGS__)

// SENTINEL_CO_RETURN_IF_ERROR(expr), SENTINEL_CO_RETURN_IF_ERROR(expr, context)
// SENTINEL_CO_ASSIGN_OR_RETURN(lhs, expr), SENTINEL_CO_ASSIGN_OR_RETURN(lhs, expr, context)
//
// The same, in a coroutine: they pass the failure on with `co_return`, to a promise whose
// return_value() takes what a sentinel::Failure converts to (an Error, or an expected whose error
// is an Error).
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): it returns from its caller
#define SENTINEL_CO_RETURN_IF_ERROR(...)                                           \
  SENTINEL_INTERNAL_PICK_2(__VA_ARGS__, SENTINEL_INTERNAL_RETURN_IF_ERROR_WRAPPED, \
                           SENTINEL_INTERNAL_RETURN_IF_ERROR, unused)              \
  (co_return, "SENTINEL_CO_RETURN_IF_ERROR",                                       \
   SENTINEL_INTERNAL_CONCAT(sentinel_internal_result_, __COUNTER__), __VA_ARGS__)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): it returns from its caller
#define SENTINEL_CO_ASSIGN_OR_RETURN(...)                                                         \
  SENTINEL_INTERNAL_PICK_4(__VA_ARGS__, SENTINEL_INTERNAL_ASSIGN_OR_RETURN_COMMA,                 \
                           SENTINEL_INTERNAL_ASSIGN_OR_RETURN_WRAPPED,                            \
                           SENTINEL_INTERNAL_ASSIGN_OR_RETURN, unused)                            \
  (co_return, "SENTINEL_CO_ASSIGN_OR_RETURN",                                                     \
   SENTINEL_INTERNAL_CONCAT(SENTINEL_ASSIGN_OR_RETURN_is_not_the_body_of_an_unbraced_if_or_loop_, \
                            __COUNTER__),                                                         \
   __VA_ARGS__)

// SENTINEL_ON_FAILURE(values...)
//
// A guard for the rest of the enclosing scope: every failure that the propagation macros pass on
// from there on carries `values`, attached to it as Attach() does, after any context of the
// macro's own. One line, where the values become known:
//
//   tl::expected<Config, sentinel::Error> Load(const std::string& path) {
//     SENTINEL_ON_FAILURE(sentinel::FileName{path});
//     SENTINEL_ASSIGN_OR_RETURN(auto text, ReadAll(path));   // fails with FileName{path}
//     SENTINEL_ASSIGN_OR_RETURN(auto config, Parse(text));   // and so does this
//     return config;
//   }
//
// The values are evaluated each time a failure passes, with what the names in them hold then, and
// never on success: the guard only refers to them, which on success costs storing those
// references (a few instructions a call, however many macros follow), and what a failure does
// is a call out of line. A guard in an inner scope adds its values to those of the guards around
// it, and its own are the nearer.
// It holds for the macros alone: a `return sentinel::Fail(...)` beside them is not changed. Its
// name is one per scope: a second guard in one scope does not compile; put both values in one.
// A lambda in its scope that uses the macros captures it by reference, `[&]`: a lambda that
// captures by copy, or captures nothing, does not compile there, since the guard refers to what
// dies with the function.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): it declares a guard in its caller's scope
#define SENTINEL_ON_FAILURE(...)                                                                \
  SENTINEL_INTERNAL_ON_FAILURE(SENTINEL_INTERNAL_CONCAT(sentinel_internal_outer_, __COUNTER__), \
                               __VA_ARGS__)

// Unowned
//
// A pointer or a view that Attach() is to carry although it does not own what it refers to:
// `sentinel::Attach(err, sentinel::Unowned(&config))`, which Find<const Config*>() gives back.
// The caller keeps what it refers to alive for as long as the error, and every copy of it, lives.
template <class T>
struct Unowned {
  explicit Unowned(T pointer) noexcept(std::is_nothrow_move_constructible_v<T>)
      : value(std::move(pointer)) {}
  T value;
};

// Attach()
//
// An error with the text of `err` that matches as `err` does, and also carries `value`, such as
// a file name, an errno or a user's ID, which Find<T>() gives back. Made in one allocation; `err`
// is wrapped, not copied. An empty `err` gives an empty result. The error owns what it keeps, and
// keeps only what Find<T>() can give back:
//   - a string literal, or any `const char*`, is kept as a std::string, which Find<std::string>()
//     gives (and HasError<std::string>("...") matches);
//   - a raw pointer, a std::string_view, a std::span or a std::reference_wrapper would go on
//     referring to what may die first, and does not compile, unless it is given as Unowned(p);
//   - an error (a value of a kind, an Error or an ErrorRef) does not compile: Wrap() or Join() it,
//     so that matching and Find<Kind>() reach it;
//   - nor does a type whose destructor may throw, which would end the program when the error is
//     dropped.
SENTINEL_INTERNAL_CHECKED_BEGIN
template <class T>
[[nodiscard]] Error Attach(Error err, T value,
                           SourceLocation where = internal::StdSourceLocation::current());
SENTINEL_INTERNAL_CHECKED_END

// Printer<T>
//
// How an attached value of type T is printed, in the verbose form and by the test matchers. The
// library asks for `Printer<T>::Print(out, value)` where a specialisation gives it:
//
//   template <>
//   struct sentinel::Printer<UserId> {
//     static void Print(std::ostream& out, const UserId& id) { out << "user " << id.value; }
//   };
//
// and otherwise prints with T's operator<<, or else, where <format> exists, its std::formatter.
// A specialisation declared in the header that declares T is seen by every translation unit that
// can attach a T, so the value prints the same wherever the verbose form is written. A value that
// can be printed no way is shown by its type's name alone.
template <class T>
struct Printer;

// FieldName<T>
//
// The name under which an attached value of type T appears as a field: in Visit(), the JSON form
// and the telemetry attributes, where a log keeps the fields of an error by name. It is, first,
// that of a specialisation, for a type one cannot change:
//
//   template <>
//   struct sentinel::FieldName<std::chrono::milliseconds> {
//     static constexpr std::string_view kValue = "elapsed_ms";
//   };
//
// else the type's own `static constexpr std::string_view kSentinelFieldName = "user_id";`, else
// the type's name as the compiler spells it (`app::UserId`). The library's own data have theirs:
// Errno `errno`, FileName `file`, ExceptionType `exception_type`, and a text attached as a
// std::string `text`. Like Printer<T>, a specialisation belongs in the header that declares T.
template <class T>
struct FieldName;

// JsonForm<T>
//
// How an attached value of type T is written as JSON, where it has a JSON form: a specialisation
// gives `static void Write(std::string& out, const T& value)`, which appends one JSON value.
// Without one, the JSON form of the value is its printed text, as a JSON string. The library's own
// data have theirs (Errno a number, FileName and ExceptionType strings), as do integers, bool and
// std::string. For a type that nlohmann/json converts already, <sentinel/json.h> gives the
// specialisation's body, JsonByNlohmann<T>. Like Printer<T>, a specialisation belongs in the
// header that declares T: the form of a value is chosen where it is attached.
template <class T>
struct JsonForm;

// AppendJsonString()
//
// Appends `text` as a JSON string, quoted and escaped, with each byte that is not part of valid
// UTF-8 replaced by U+FFFD, so that what is appended is valid JSON and valid UTF-8 whatever the
// text holds. For JsonForm specialisations, and for programs that write their own JSON lines.
SENTINEL_API void AppendJsonString(std::string& out, std::string_view text);

// ValidUtf8()
//
// `text` with each byte that is not part of valid UTF-8 replaced by U+FFFD, as AppendJsonString()
// replaces it: for a log format or a library that needs valid UTF-8 (nlohmann/json's dump()
// throws on anything else), since an error's text may hold outside input.
[[nodiscard]] SENTINEL_API std::string ValidUtf8(std::string_view text);

// Find<T>() for a T that is not an error kind: the value of the nearest Attach() of a T among
// `err` and what it wraps, nearest first as Find<Kind>() searches, or null. `Find<const T>()` is
// `Find<T>()`. A text attached as a string literal is found as a std::string.
template <class T>
requires(!ErrorKindType<std::remove_cv_t<T>>)
    [[nodiscard]] constexpr const T* Find(ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept;

// ExceptionType
//
// The name of the type of an exception that FromCurrentException() made an error of, as the C++
// runtime tells it (`std::runtime_error`), attached to that error in a build with exceptions: a
// handler that takes a `const sentinel::ExceptionType&` reads it, Find<sentinel::ExceptionType>()
// gives it, and the verbose form shows it. Printed as it is.
struct ExceptionType {
  static constexpr std::string_view kSentinelFieldName = "exception_type";
  std::string value;

  friend bool operator==(const ExceptionType& lhs, const ExceptionType& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const ExceptionType& type);
};

template <>
struct JsonForm<ExceptionType> {
  static void Write(std::string& out, const ExceptionType& type) {
    AppendJsonString(out, type.value);
  }
};
template <>
struct FieldName<std::string> {
  static constexpr std::string_view kValue = "text";
};
template <>
struct JsonForm<std::string> {
  static void Write(std::string& out, const std::string& text) { AppendJsonString(out, text); }
};
template <std::integral T>
struct JsonForm<T> {
  static void Write(std::string& out, T value) {
    if constexpr (std::is_same_v<T, bool>) {
      out += value ? "true" : "false";
    } else {
      // Digit by digit, not with std::to_chars, whose digit table GCC makes a unique symbol,
      // which would keep a shared library that attaches a number from being unloaded.
      using Unsigned = std::make_unsigned_t<T>;
      auto magnitude = static_cast<Unsigned>(value);
      if constexpr (std::is_signed_v<T>) {
        if (value < 0) {
          out += '-';
          magnitude = static_cast<Unsigned>(Unsigned{0} - magnitude);
        }
      }
      std::array<char, std::numeric_limits<Unsigned>::digits10 + 1> digits{};
      std::size_t start = digits.size();
      do {
        digits.at(--start) = static_cast<char>('0' + magnitude % 10U);
        magnitude = static_cast<Unsigned>(magnitude / 10U);
      } while (magnitude != 0);
      out.append(std::string_view(digits.data(), digits.size()).substr(start));
    }
  }
};

#if defined(__cpp_exceptions)
// ErrorException
//
// The exception that ThrowIfError() throws: a std::exception that holds an Error, whose what()
// is the error's text. Copies share the error and cannot throw. FromCurrentException() of it
// gives back the error it holds. Made of an empty Error, it holds a failure without an error
// (see kFailureWithoutError).
class ErrorException : public std::exception {
 public:
  explicit ErrorException(Error err, SourceLocation where = internal::StdSourceLocation::current());

  [[nodiscard]] const char* what() const noexcept override;
  [[nodiscard]] const Error& error() const noexcept { return error_; }

 private:
  Error error_;
  Error what_;  // the text with a NUL after it, which what() gives
};

// ExceptionError
//
// The error that FromCurrentException() makes of an exception: its text is the exception's
// what(), or for an exception that is no std::exception the name of its type, and it keeps the
// exception, so that it can be rethrown. Each is equal to itself alone, and so matches itself
// and what holds it.
class ExceptionError final : public ErrorKind<ExceptionError> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::ExceptionError";
  static constexpr bool kSentinelEqualByIdentity = true;  // equal to itself and its copies alone
  // NOLINTBEGIN(bugprone-throw-keyword-missing): it keeps an exception, and throws none
  ExceptionError(std::exception_ptr exception, std::string text) noexcept
      : exception_(std::move(exception)), text_(std::move(text)) {}
  // NOLINTEND(bugprone-throw-keyword-missing)

  [[nodiscard]] std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] const std::exception_ptr& Exception() const noexcept { return exception_; }
  [[noreturn]] void Rethrow() const { std::rethrow_exception(exception_); }

 private:
  std::exception_ptr exception_;
  std::string text_;
};

// FromCurrentException()
//
// In a catch block, the exception being handled as an error:
//   - an ErrorException gives back the Error it holds;
//   - a std::system_error (std::filesystem::filesystem_error and std::ios_base::failure among
//     them) gives a CodeError of its code, whose text is its what(), so that it matches the
//     Conditions its code is equivalent to, as an error from FromErrorCode() does;
//   - any other exception gives an ExceptionError, which keeps it;
// and each but the first carries the name of the exception's type, attached as an ExceptionType.
// An exception that is also a std::nested_exception (std::throw_with_nested() throws one) is
// followed to the exception it holds, and that one to its own, at most 64 levels: each level is
// an error of its own as above, and each error but the innermost is joined with the error of the
// level below it, under a text of the two texts with ": " between them, the way a Wrap() reads:
//
//   loading config: open /x.conf: No such file or directory
//
// so that the outer level's error, its ExceptionError first, is found before the inner one's,
// and the inner one's conditions match. Outside a catch block, there is no exception, and it
// gives a failure without an error (see kFailureWithoutError). Throws what allocating throws.
SENTINEL_INTERNAL_CHECKED_BEGIN
[[nodiscard]] Error FromCurrentException(
    SourceLocation where = internal::StdSourceLocation::current());
SENTINEL_INTERNAL_CHECKED_END

// ThrowIfError()
//
// Throws an ErrorException that holds `err`, unless it is empty, for code that must report its
// failures as exceptions.
void ThrowIfError(Error err);
#endif

// SourceOf()
//
// Where the error that `err` holds was made: the caller of the call that made it, MakeError(),
// Wrap(), Describe(), Join(), Attach(), FromErrno() and the others, an Error made from a value
// moved in, and the propagation macros where they add context. Null for an empty error, a
// constant, which is made by no call, and where std::source_location is missing. The location
// is kept in the error's allocation and lives as long as the error.
//
// An Error knows where any value it owns was made. A borrowed ErrorRef cannot tell whether its
// value is owned, so for an ErrorRef it is known only for the wraps, joins and attachments that
// this library makes; for other kinds it is null, and the Error that owns the value tells.
// Verbose() shows the location of every error a chain is made of.
template <std::same_as<Error> Owned>  // an Error itself, not what converts to one
[[nodiscard]] const SourceLocation* SourceOf(const Owned& err SENTINEL_LIFETIME_BOUND) noexcept;
[[nodiscard]] const SourceLocation* SourceOf(ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept;

// CaptureStackTraces()
//
// Turns the capture of stack traces on or off, for the whole process (for each copy of the
// library in it: a static library linked into several shared libraries has a switch in each),
// and gives whether it was on. While it is on, an error made from no cause records the return
// addresses of the calls that made it, up to 32, in its own allocation, without looking up a
// name: MakeError(), an Error made from a kind's value, FromErrno() and the other system errors,
// FromCurrentException(), and a Wrap(), Describe() or Attach() of a constant. The names are
// looked up only where a trace is printed: StackTraceText(), the verbose form, Visit(),
// JsonText() and ExceptionAttributes() give them. Off unless the library is built with
// SENTINEL_STACK_TRACES; while it is off, making an error costs one load and a branch more, and
// nothing else changes. Errors made before a change keep what they were made with.
SENTINEL_API bool CaptureStackTraces(bool on) noexcept;

// StackTraceText()
//
// The stack trace that `err` was made with, one frame a line, innermost first, each as its
// address, its function and offset where the platform names it, and its module:
//
//   #0 0x55d0c1a2b3c4 app::LoadUser(int)+0x2c (/usr/bin/app)
//   #1 0x55d0c1a2b7e0 main+0x40 (/usr/bin/app)
//
// On Linux, a function is named where the dynamic symbol table has it: those of shared
// libraries, and a program's own where it is linked with -rdynamic (CMake's ENABLE_EXPORTS); the
// others are given as their module and offset, which addr2line reads. On Windows the names come
// from DbgHelp, loaded when a trace is first printed, which reads a program's PDB or, for one
// that MinGW builds, its DWARF debug information (wine's DbgHelp reads -gdwarf-4). Empty where
// `err` has no trace: it was made while traces were not captured, from a cause, or it is a constant
// or empty.
[[nodiscard]] SENTINEL_API std::string StackTraceText(const Error& err);

// Verbose
//
// The verbose form of an error, for logs and test failures: `out << sentinel::Verbose(err)`, and
// std::format("{:v}", err). One line per error that `err` reaches, each after the error that
// wraps it, indented by two spaces per level (at most 32 levels), which says:
//
//   sentinel::Wrap "loading config /x.conf" at src/config.cpp:31
//     sentinel::Attach = /x.conf at src/files.cpp:12
//       sentinel::CodeError "No such file or directory" at src/files.cpp:12
//
// its kind's name; its own part of the text, quoted (a Wrap's context, not its cause's text
// again; a Join has none of its own); an attached value, after "= ", where it can be printed with
// operator<< or std::format, and `<unprintable: ...>`, with what the exception said, where its
// printing throws; where it was made, where that is known; and, on the lines after it, indented
// two levels more, the stack trace it was made with, where it has one (see
// CaptureStackTraces()). Texts and values are escaped so
// that none of them ends, splits or reorders its line: quotes and backslashes, the C0 controls
// and DEL (\n, \t, \x1b), the C1 controls, the line and paragraph separators and the marks and
// controls of bidirectional text (\u0085, \u2028, \u202e), and each byte that is not part of
// valid UTF-8 (\xff). An error reached more than once, shared or in a cycle, is numbered where
// it is first printed, `[1]`, and after that only referred to, `see [1]`, so that every error is
// printed once. An empty error is written "<no error>". Only the plain form, `<<` and "{}", is
// the error's text, its own bytes as they are.
//
// It keeps what it is given by reference, so it is used in the expression that makes it. Writing
// it allocates, and throws std::bad_alloc where that fails, and nothing else.
class SENTINEL_BORROWER Verbose {
 public:
  template <std::same_as<Error> Owned>  // an Error itself, not what converts to one
  explicit Verbose(const Owned& err SENTINEL_LIFETIME_BOUND) noexcept : err_(err), owned_(&err) {}
  explicit Verbose(ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept : err_(err) {}

  // The verbose form, as a string.
  [[nodiscard]] SENTINEL_API std::string Text() const;

 private:
  ErrorRef err_;
  const Error* owned_ = nullptr;  // the Error that holds err_, which knows where it was made
};

SENTINEL_API std::ostream& operator<<(std::ostream& out, const Verbose& verbose);

// The text written for an empty Error or ErrorRef.
SENTINEL_IMAGE_LOCAL inline constexpr std::string_view kNoErrorText = "<no error>";

// What Error() gives for an error of Wrap() or Join() whose text there is not the memory to
// build (see Wrap()), and for an attachment of one. It is not kept: a later Error() tries again.
SENTINEL_IMAGE_LOCAL inline constexpr std::string_view kTextUnavailable =
    "<error text unavailable: out of memory>";

}  // namespace v1
}  // namespace sentinel

// How it works. Nothing below is part of the interface.
#include "internal/owner.h"        // IWYU pragma: export
#include "internal/propagation.h"  // IWYU pragma: export

#if defined(__cpp_lib_format)
#include <algorithm>
#include <cstdlib>
#include <format>
#include <iterator>

// Formats an ErrorRef, an Error or a value of any kind as its text, or "<no error>", with the
// options of a string; or, with "{:v}" and no other option, in its verbose form (see Verbose).
template <>
struct std::formatter<sentinel::ErrorRef> : std::formatter<std::string_view> {
  constexpr auto parse(std::format_parse_context& context) {
    auto at = context.begin();
    if (at != context.end() && *at == 'v') {
      verbose_ = true;
      at = std::next(at);
      if (at != context.end() && *at != '}') {
        // Where the format string is checked while compiling, reaching either is an error there.
#if defined(__cpp_exceptions)
        throw std::format_error("sentinel: \"{:v}\" takes no other option");
#else
        std::abort();  // as the standard library does for a bad format without exceptions
#endif
      }
      return at;
    }
    return std::formatter<std::string_view>::parse(context);
  }
  std::format_context::iterator format(sentinel::ErrorRef err, std::format_context& context) const {
    return verbose_ ? Write(sentinel::Verbose(err).Text(), context)
                    : std::formatter<std::string_view>::format(
                          err ? err->Error() : sentinel::kNoErrorText, context);
  }

 protected:
  [[nodiscard]] bool IsVerbose() const noexcept { return verbose_; }
  static std::format_context::iterator Write(std::string_view text, std::format_context& context) {
    return std::copy(text.begin(), text.end(), context.out());
  }

 private:
  bool verbose_ = false;
};
// An Error's verbose form knows where each value it owns was made.
template <>
struct std::formatter<sentinel::Error> : std::formatter<sentinel::ErrorRef> {
  std::format_context::iterator format(const sentinel::Error& err,
                                       std::format_context& context) const {
    return IsVerbose() ? Write(sentinel::Verbose(err).Text(), context)
                       : std::formatter<sentinel::ErrorRef>::format(err, context);
  }
};
template <std::derived_from<sentinel::ErrorValue> Value>
struct std::formatter<Value> : std::formatter<sentinel::ErrorRef> {};
#endif

#endif  // SENTINEL_ERRORS_OWNED_ERRORS_H_
