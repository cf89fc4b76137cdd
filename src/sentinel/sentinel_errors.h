// sentinel/sentinel_errors.h: errors as plain values, and how to ask whether an error is a given
// one.
//
// An error here is an ordinary value that states what went wrong through its message text. A
// sentinel error is an error whose whole identity is that text: two sentinels with the same text
// are the same sentinel, wherever and however each was made. This header offers:
//
//   ErrorValue      the interface every error kind implements.
//   ErrorKind<K>    the base class of a kind K, which gives K its identity, and names the
//                   errors K counts as, if any.
//   ErrorRef        a borrowed handle to an error of any kind, or empty for "no error".
//   Matches         whether an examined error, or an error it wraps, matches a target error.
//   FirstMatch      the first of several targets that an error matches, in one search.
//   Find<K>         the nearest error of kind K among an error and the errors it wraps.
//   SentinelError   the kind whose identity is its text, and the sentinels ErrId and ErrTest.
//
// Example:
//
//   sentinel::ErrorRef err = LookUp(id);  // empty when the lookup worked
//   if (sentinel::Matches(err, sentinel::ErrId)) { ... }
//
// Matching decides by equality first, and then by what the examined error's kind declares it
// counts as and by its own Is(), which a kind overrides to answer for errors it is not equal to;
// then it does the same for the errors that the examined error wraps, nearest first. Is() is asked
// of the examined error and what it wraps, never of the target, so matching is directional.
//
// Defining a kind of your own:
//
//   // A failed lookup, which also counts as ErrId.
//   class UserNotFound final : public sentinel::ErrorKind<UserNotFound, sentinel::ErrId> {
//    public:
//     constexpr std::string_view Error() const noexcept override { return "no such user"; }
//   };
//
//   constexpr UserNotFound kUserNotFound{};
//   static_assert(sentinel::Matches(kUserNotFound, sentinel::ErrId));
//   static_assert(!sentinel::Matches(sentinel::ErrId, kUserNotFound));
//
// A kind is final, and ErrorKind<K> can be the base of K alone: the compiler refuses anything
// else. A kind with equality gives it as an operator==, as SentinelError below does.
//
// How a kind is known, in the executable and in every shared library or DLL
//
// Two values are of one kind when they are of one C++ type. Every kind has a record, made by
// ErrorKind<K> while compiling, and every value points to its own image's record: an image is
// the executable, or one shared library or DLL. Within an image a kind has one record, so there
// "same record" is "same kind", one pointer comparison. Every image keeps records of its own,
// whatever its visibility (see SENTINEL_IMAGE_LOCAL), and two images' records are compared by
// what they hold:
//   - With run-time type information, C++'s default, two records are one kind exactly when the
//     platform's std::type_info says one type, by its mangled name (never by the address of the
//     type_info, which libc++ compares, and which two images that hide their symbols do not
//     share). Mangled names tell apart what a spelling of the name may not: inline namespaces,
//     libstdc++'s two std::string ABIs, overloads and values as template arguments.
//   - What C++ makes local to one image stays a kind of its own in each image, even where the
//     platform's type information would join it (clang's does): a kind in an unnamed
//     namespace, a kind declared inside a function, and a template with a function or
//     variable of internal linkage as an argument. Same-named kinds in unnamed namespaces of two
//     images are two kinds.
//   - Where an image was built without run-time type information (-fno-rtti), only names that
//     can belong to one type alone are joined: the names that kinds give themselves, and, as GCC
//     spells them, the names of kinds that are not templates and are not local. Any other kind
//     of such an image is a kind of its own there: clang's spelling leaves inline namespaces
//     out, and GCC's spells values as template arguments like types. A kind that is not joined
//     across images is still matched by Is(): a SentinelError of one image matches another's by
//     its text. Where one image's type information and another's GCC spelling of a plain name
//     both say one type, the two are joined. A comparison that cannot be decided, a kind with
//     neither against a kind of the same layout, answers "two kinds" and is reported (see
//     SetUnidentifiedKindHandler()).
//   - A kind names itself with a constant, which every compiler keeps in its record:
//       class NotFound final : public sentinel::ErrorKind<NotFound> {
//        public:
//         static constexpr std::string_view kSentinelKindName = "store::NotFound";
//         ...
//     Then it is one kind across images in every build, with type information or without, by
//     any compiler. The name must belong to that type alone, as its qualified name does; where
//     both images have type information, the types decide all the same. The library's own kinds
//     (SentinelError, CodeError, Condition, ExceptionError and those that Wrap() and Join()
//     make) name themselves, so a program without type information finds and matches the
//     errors that the library made, shared or not.
//   - Records of two images are one kind only if they also agree on the kind's size and
//     alignment, so that even two images that define two types under one name (breaking C++'s
//     one-definition rule) never have one read as the other's layout.
// A value always points to the record of the image that constructed it, a copy included: a copy
// made in the program of a library's value stays valid after the library is unloaded (as long
// as it refers to nothing else of the library, such as a SentinelError's text).
//
// What matching costs. Matches() decides inline what the records decide, with no call: two
// sentinels of one image by their texts, and an error of one image that has no Is() and wraps
// nothing against an error of another kind of the same image. Anything else is one call out of
// line, and then one call to each operator==, Is() or Wrapped() that a record says the kind has.
// Telling kinds of two images apart costs one more call, which compares their sizes and their
// names. Everything is constexpr and noexcept: the sentinels are constants, and matching them
// allocates nothing, cannot fail and can be evaluated by the compiler. Not by GCC with its
// checks for null pointers (-fsanitize=null, nonnull-attribute and returns-nonnull-attribute,
// all in -fsanitize=undefined): GCC then cannot compare two addresses while compiling, so a
// static_assert of a match does not compile, though the match runs. Leave those three out
// (-fno-sanitize=...), or use clang, whose checks have no such effect.
//
// All values here are immutable, so any number of threads may read and match them at once.

#ifndef SENTINEL_ERRORS_H_
#define SENTINEL_ERRORS_H_

#include <array>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "internal/config.h"  // IWYU pragma: export
#include "version.h"          // IWYU pragma: export

namespace sentinel {
inline namespace v1 {

class ErrorValue;
template <class Kind, const auto&... kCountsAs>
class ErrorKind;

class ErrorRef;

namespace internal {
struct ErrorKindInfo;
constexpr const ErrorValue* AddressOf(ErrorRef err) noexcept;

// Declared, never defined: what it gives names the kind that an ErrorKind base was made for.
template <class Kind, const auto&... kCountsAs>
Kind* KindOfBase(const ErrorKind<Kind, kCountsAs...>* base);

// Whether the call is being evaluated while compiling. The compilers' builtin, which every
// supported compiler has, rather than std::is_constant_evaluated(): clang 14 at C++23 takes
// libstdc++ 12's version, written with `if consteval`, to answer true at run time too.
[[nodiscard]] SENTINEL_INTERNAL_ALWAYS_INLINE constexpr bool ConstantEvaluated() noexcept {
  return __builtin_is_constant_evaluated();
}
}  // namespace internal

// ErrorKindType
//
// A class that is an error kind: derived from an ErrorKind made for itself (see ErrorKind).
template <class Kind>
concept ErrorKindType = std::is_class_v<Kind> && requires(const Kind* kind) {
  { internal::KindOfBase(kind) } -> std::same_as<Kind*>;
};

namespace internal {
// Refuses, while compiling, a value that may not be taken as an error: one of a class that derives
// from the ErrorKind of another kind, which matching would take for that kind and read as one.
// ErrorValue itself, seen through the interface, and every kind pass. Every call that takes an
// error of a type it can see asks `static_assert(ErrorOrKind<Value>::kChecked)`.
template <class Value>
struct ErrorOrKind {
  static_assert(std::same_as<Value, ErrorValue> || ErrorKindType<Value>,
                "sentinel: this class derives from the ErrorKind of another kind, and would be "
                "taken for that kind; a kind derives from its own: class Kind final : public "
                "sentinel::ErrorKind<Kind>");
  static constexpr bool kChecked = true;
};

// A class derived from ErrorValue, a value of which is seen as its own type rather than through
// the interface.
template <class Value>
concept DerivedFromErrorValue =
    std::derived_from<Value, ErrorValue> && !std::same_as<Value, ErrorValue>;
}  // namespace internal

// ErrorRef
//
// A handle to one error value of any kind, or empty, which means "no error". It only borrows the
// value: the value must outlive every use of the handle.
class SENTINEL_BORROWER ErrorRef {
 public:
  // An empty handle: no error.
  constexpr ErrorRef() noexcept = default;

  // A handle to `error`. Implicit, so that any error value can be passed where a handle is taken.
  template <std::derived_from<ErrorValue> Value>
  constexpr ErrorRef(  // NOLINT(google-explicit-constructor)
      const Value& error SENTINEL_LIFETIME_BOUND) noexcept
      : error_(&error) {
    static_assert(internal::ErrorOrKind<Value>::kChecked);
  }

  // True when the handle refers to an error.
  [[nodiscard]] constexpr explicit operator bool() const noexcept { return error_ != nullptr; }

  // The error referred to. The handle must not be empty, which a build with assertions checks.
  [[nodiscard]] constexpr const ErrorValue& operator*() const noexcept {
    assert(error_ != nullptr && "sentinel::ErrorRef: * of an empty handle");
    return *error_;
  }
  [[nodiscard]] constexpr const ErrorValue* operator->() const noexcept {
    assert(error_ != nullptr && "sentinel::ErrorRef: -> of an empty handle");
    return error_;
  }

 private:
  // The error, or null, for matching, which compares the two it is given before anything else.
  friend constexpr const ErrorValue* internal::AddressOf(ErrorRef err) noexcept;

  const ErrorValue* error_ = nullptr;
};

constexpr const ErrorValue* internal::AddressOf(ErrorRef err) noexcept { return err.error_; }

// ErrorValue
//
// The interface of every error value. A kind derives from it through ErrorKind<Kind>.
//
// Error values are borrowed through references and ErrorRef, never owned through this interface,
// which is why its destructor is protected and not virtual.
class ErrorValue {
 public:
  // Only ErrorKind copies, so that a copy points to its own image's record.
  ErrorValue(const ErrorValue&) = delete;
  ErrorValue(ErrorValue&&) = delete;
  ErrorValue& operator=(const ErrorValue&) = delete;
  ErrorValue& operator=(ErrorValue&&) = delete;

  // Error()
  //
  // The message text, exactly as the kind states it. Never fails. The text may be held by the
  // error itself, so it is used only while the error lives (clang warns where it would not be).
  [[nodiscard]] virtual constexpr std::string_view Error() const noexcept
      SENTINEL_LIFETIME_BOUND = 0;

  // Is()
  //
  // Whether this error should count as a match for `target` even though the two are not equal.
  // Matches() asks it of the examined error and the errors that one wraps, never of the target,
  // and only after equality has failed. The default declines; a kind overrides it to claim
  // matches of its own.
  //
  // Is() may match other errors itself: each Matches() it makes takes a search of its own (see
  // "How matching searches"). It must not come back to its own error that way, by matching this
  // error or one that wraps it: nothing bounds that recursion, which overflows the stack, or,
  // where the compiler turns it into a loop, never ends.
  [[nodiscard]] virtual constexpr bool Is(const ErrorValue& /*target*/) const noexcept {
    return false;
  }

  // Wrapped()
  //
  // The errors this error wraps, in the order in which matching follows them. Empty handles in
  // the list are skipped. The list must stay valid and unchanged for as long as this error is
  // used. The default wraps nothing.
  [[nodiscard]] virtual constexpr std::span<const ErrorRef> Wrapped() const noexcept { return {}; }

  // Equals()
  //
  // Whether `other` is the same error: of the same kind as this one, and equal to it by the
  // kind's operator==, called as `*this == other`. A value is equal to itself without asking
  // the operator. Always false for a kind without an operator==.
  [[nodiscard]] SENTINEL_INTERNAL_ALWAYS_INLINE constexpr bool Equals(
      const ErrorValue& other) const noexcept;
  template <internal::DerivedFromErrorValue Other>
  [[nodiscard]] SENTINEL_INTERNAL_ALWAYS_INLINE constexpr bool Equals(
      const Other& other) const noexcept {
    static_assert(internal::ErrorOrKind<Other>::kChecked);
    return Equals(static_cast<const ErrorValue&>(other));
  }

  // IsSameKindAs()
  //
  // Whether `other` is of the same kind as this error: of the same C++ type, wherever each was
  // made (see "How a kind is known" at the top of this file).
  [[nodiscard]] constexpr bool IsSameKindAs(const ErrorValue& other) const noexcept;
  template <internal::DerivedFromErrorValue Other>
  [[nodiscard]] constexpr bool IsSameKindAs(const Other& other) const noexcept {
    static_assert(internal::ErrorOrKind<Other>::kChecked);
    return IsSameKindAs(static_cast<const ErrorValue&>(other));
  }

  // KindInfo()
  //
  // What matching knows of this error's kind, without calling it. Matching's own business; it
  // is public so that tests can look at it.
  [[nodiscard]] constexpr const internal::ErrorKindInfo& KindInfo() const noexcept {
    return *kind_;
  }

 protected:
  constexpr explicit ErrorValue(const internal::ErrorKindInfo& kind) noexcept : kind_(&kind) {}
  constexpr ~ErrorValue() = default;

 private:
  const internal::ErrorKindInfo* kind_;
};

// ErrorKind<Kind, kCountsAs...>
//
// The base class of an error kind, used as `class Kind final : public ErrorKind<Kind>`. It gives
// Kind its identity, and it is the base of Kind alone. Kind must be final, so that no subclass
// has an Is() or an operator== that matching would never ask. A class that derives from another
// kind's ErrorKind would pass itself off as that kind: the compiler refuses it wherever it is
// taken as an error (made an ErrorRef or an Error, compared or matched), since every such call
// sees its type. (It is not refused where it is declared: that would take a friend declaration
// here, for which GCC's -Wnon-virtual-dtor would warn of every kind in its users' builds.)
//
// After Kind come the errors that every value of Kind counts as, if any: error objects of static
// storage duration, named in the declaration, such as
//
//   class NoSuchUser final : public sentinel::ErrorKind<NoSuchUser, kNotFound> { ... };
//
// Matching then says true for a target that equals one of them, by rule 3, without Kind writing
// an Is() (see Matches()). A Kind that writes one keeps it, and its declared errors count too.
//
// Kind implements Error() and may override Is() and Wrapped(). If Kind has an operator==, that
// operator is its equality as an error; otherwise Kind has none, and Matches() goes straight on
// to Is(). The operator must be symmetric, as an equality is: matching calls it as
// `target == examined`. It must be written out: a defaulted one would have to compare this base,
// which has no operator==, so it would be deleted and Kind would have no equality.
//
// Copying a value copies Kind's members and points the copy to the record of the image that
// makes the copy.
template <class Kind, const auto&... kCountsAs>
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions): a move copies, as nothing moves
class ErrorKind : public ErrorValue {
  static_assert((std::is_base_of_v<ErrorValue, std::remove_cvref_t<decltype(kCountsAs)>> && ...),
                "sentinel::ErrorKind<Kind, kCountsAs...>: what a kind counts as are errors");

 protected:
  constexpr ErrorKind() noexcept;
  constexpr ErrorKind(const ErrorKind& /*other*/) noexcept;
  // Keeps this value's record: the record is the image's, not the value's.
  // NOLINTNEXTLINE(cert-oop54-cpp): assigning a value to itself changes nothing either
  constexpr ErrorKind& operator=(const ErrorKind& /*other*/) noexcept { return *this; }
  constexpr ~ErrorKind() = default;
};

// How matching searches
//
// Matches(err, target) is true exactly when some error that `err` reaches, through any number of
// wraps (`err` itself through none), matches `target` by rule 2 or 3; Find() and FirstMatch()
// look at the same errors. An error counts once however many ways lead to it, so loops and shared
// errors cost nothing more.
//
// Errors are examined nearest first, breadth first: `err`, then the errors it wraps in its
// list's order, then the errors those wrap, each list in its order, and so on, each error once,
// through the fewest wraps that lead to it. A search walks the list of each error it reaches
// once, and finds the errors it has reached by address in a hash table: it takes time in
// proportion to the errors it reaches plus the entries of the lists it walks, whatever the
// errors' addresses, and never recurses. Up to 256 errors reached it allocates nothing and takes
// less than 4 KiB of stack (measured from the caller to an Is() below, with GCC 12 and Clang 14
// at -O0 and -O2); past that, it keeps what it reaches on the heap, growing it as it goes. Should
// that allocation fail, the search goes on without memory, and answers exactly all the same:
// it walks again from `err`, depth first to a depth that doubles, keeping on its stack only the
// errors of its path that wrap more than one (at most 256 of them: a path with more is not
// followed past them), ending each path where it comes back to an error on it, and asking each
// error it comes to that is not among those it kept. That takes time for every path rather than
// every error, and may ask an Is() more than once; the error Find() gives is still the nearest.
// Each Matches() made inside an Is() is a search of its own.

// Matches()
//
// Whether the examined error `err` matches `target`. The first rule that applies decides:
//   1. If either handle is empty, the result is true exactly when both are.
//   2. If `err` equals `target` (same kind, and equal by the kind's operator==), true.
//      A kind without equality never matches by this rule.
//   3. If `err`'s kind counts as `target` (`target` equals one of the errors that the kind
//      declares after it in ErrorKind<Kind, ...>), or if `err.Is(target)` says true, true. The
//      declared errors are looked at first, and Is() is asked only if none of them is `target`.
//   4. Otherwise, rules 2 and 3 are applied, with the same target, to each error that `err`
//      reaches through what it wraps, at any depth, nearest first (see "How matching
//      searches"); true at the first that matches, false if none does.
// Is() is consulted on the examined errors only, never on `target`, and never where rule 1 or 2
// decides.
//
// Example, with a kind that wraps the error it was caused by:
//
//   class RequestFailed final : public sentinel::ErrorKind<RequestFailed> {
//    public:
//     constexpr explicit RequestFailed(sentinel::ErrorRef cause) noexcept : cause_{cause} {}
//     constexpr std::string_view Error() const noexcept override { return "request failed"; }
//     constexpr std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
//       return cause_;
//     }
//
//    private:
//     std::array<sentinel::ErrorRef, 1> cause_;
//   };
//
//   constexpr RequestFailed kFailed{sentinel::ErrId};
//   static_assert(sentinel::Matches(kFailed, sentinel::ErrId));    // through what it wraps
//   static_assert(!sentinel::Matches(sentinel::ErrId, kFailed));   // ErrId wraps nothing
[[nodiscard]] SENTINEL_INTERNAL_ALWAYS_INLINE constexpr bool Matches(ErrorRef err,
                                                                     ErrorRef target) noexcept;

// Find<Kind>()
//
// The nearest error of kind Kind among `err` and the errors it wraps, or null if there is none
// or `err` is empty. Errors are looked at in the order in which Matches() examines them, at any
// depth. "Of kind Kind" is as IsSameKindAs() tells, so a value made in another image is found.
//
// Example, with a kind that carries a code and the RequestFailed above, which wraps its cause:
//
//   class Coded final : public sentinel::ErrorKind<Coded> {
//    public:
//     constexpr explicit Coded(int code) noexcept : code_(code) {}
//     constexpr std::string_view Error() const noexcept override { return "coded"; }
//     constexpr int Code() const noexcept { return code_; }
//
//    private:
//     int code_;
//   };
//
//   constexpr Coded kNotFound{404};
//   constexpr RequestFailed kFailedRequest{kNotFound};
//   static_assert(sentinel::Find<Coded>(kFailedRequest)->Code() == 404);
//   static_assert(sentinel::Find<Coded>(sentinel::ErrId) == nullptr);
template <class Kind>
[[nodiscard]] constexpr const Kind* Find(ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept;

// FirstMatch()
//
// The index of the first of `targets` that `err` matches, in the order the targets are given,
// or none: the answer that asking Matches(err, target) of each target in turn would give, found
// in one search through what `err` wraps, however many targets there are. It may ask Is() of
// other pairs of errors and targets than those separate matches would, and no more than once
// of each.
//
// Example, deciding at the top of a program:
//
//   const std::array<sentinel::ErrorRef, 2> kExitConditions{kNotFound, kMalformed};
//   switch (sentinel::FirstMatch(err, kExitConditions).value_or(2)) { ... }
[[nodiscard]] constexpr std::optional<std::size_t> FirstMatch(
    ErrorRef err, std::span<const ErrorRef> targets) noexcept;

// SetUnidentifiedKindHandler()
//
// Sets what a report of a kind with no identity across images does, process-wide (per copy of
// the library), and gives what it did before; null restores the default, which writes the
// first report of the process to standard error, and lets the program go on.
//
// A kind has no identity across images in an image built without run-time type information
// where it does not name itself (kSentinelKindName, above) and, with GCC, is a template or, with
// other compilers, is any kind of the program's. Matching that meets a value of such a kind from
// one image and a value of a kind of another image, of one size and alignment, cannot tell
// whether they are one kind. It takes them for two, and reports it: the answer is that of two
// kinds, which is wrong if they are one. Kinds that are certainly two are never reported: the
// library's own kinds, which name themselves, and kinds that C++ makes local to their image.
// The report is one line of text (no newline) that says the kind's size and what the other
// kind is known as; the handler may keep a copy of it, and must not throw. Reports may come
// from any thread, once per such comparison, though the compiler may fold comparisons that it
// sees give the same answer. A program that would rather have such kinds refused while compiling
// defines SENTINEL_REQUIRE_KIND_IDENTITY: then a kind that has no identity does not compile. The
// kinds that Attach() makes are not refused: each is named by the type of the value it keeps,
// which may have no name the library can read, and across images built without type
// information they are reported as any other.
using UnidentifiedKindHandler = void (*)(std::string_view report) noexcept;
SENTINEL_API UnidentifiedKindHandler
SetUnidentifiedKindHandler(UnidentifiedKindHandler handler) noexcept;

// SentinelError
//
// An error whose whole identity is its message text. Two SentinelErrors are equal exactly when
// their texts are equal byte for byte, and a SentinelError counts as a match for any error, of
// any kind, whose Error() yields its text. The sentinels ErrId and ErrTest are at the end of
// this file.
//
// The text is held as a view, not copied: it must outlive the error, as a string literal does.
// Clang warns where a SentinelError is made from a temporary string.
class SENTINEL_BORROWER SentinelError final : public ErrorKind<SentinelError> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::SentinelError";

  // A sentinel whose text is a string literal, or another array of const characters: every byte
  // of it up to its final NUL, NULs within it included (`SentinelError{"a\0b"}` has three bytes).
  template <std::size_t N>
  constexpr explicit SentinelError(  // NOLINTNEXTLINE(*-avoid-c-arrays): a literal is one
      const char (&literal SENTINEL_LIFETIME_BOUND)[N]) noexcept;

  // A sentinel whose text is what a buffer holds up to its first NUL, or all of it if it holds
  // none.
  template <std::size_t N>
  constexpr explicit SentinelError(  // NOLINTNEXTLINE(*-avoid-c-arrays): as the buffer is one
      char (&buffer SENTINEL_LIFETIME_BOUND)[N]) noexcept;

  // A sentinel whose text is `text`, exactly.
  constexpr explicit SentinelError(std::string_view text SENTINEL_LIFETIME_BOUND) noexcept;

  // Error()
  //
  // The text, unchanged.
  //
  // Matching reads it inline where an error's record says it is a sentinel. GCC, at -O3, also
  // follows that read in copies of the code for errors of other kinds, which it cannot see are
  // never taken, and would warn of a read past them (-Warray-bounds, in -Wall).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // Is()
  //
  // True when the target's text equals this error's text byte for byte, whatever the target's
  // kind. Asks the target for its text once and does nothing else with it. Texts of different
  // lengths are told apart without looking at a byte.
  [[nodiscard]] constexpr bool Is(const ErrorValue& target) const noexcept override {
    return target.Error() == text_;
  }

  [[nodiscard]] friend constexpr bool operator==(const SentinelError& lhs,
                                                 const SentinelError& rhs) noexcept {
    return lhs.text_ == rhs.text_;
  }

 private:
  std::string_view text_;
};

}  // namespace v1
}  // namespace sentinel

// How it works. Nothing in these headers is part of the interface.
#include "internal/kind_info.h"  // IWYU pragma: export
#include "internal/search.h"     // IWYU pragma: export

namespace sentinel {
inline namespace v1 {

// Always inlined: in an Is() that asks it about a named sentinel, it comes down to comparing two
// records and a text with that sentinel's. Records of two images are compared out of line, in a
// call that is the last thing done, so that an Is() made of this alone needs no frame.
constexpr bool ErrorValue::Equals(const ErrorValue& other) const noexcept {
  if (kind_ == other.kind_) {
    return internal::EqualOfOneKind(*this, other);
  }
  if (kind_->image == other.kind_->image) {
    return false;
  }
  return internal::EqualAcrossImages(*this, other);
}

constexpr bool ErrorValue::IsSameKindAs(const ErrorValue& other) const noexcept {
  return internal::OneKind(*kind_, *other.kind_);
}

template <class Kind, const auto&... kCountsAs>
constexpr ErrorKind<Kind, kCountsAs...>::ErrorKind() noexcept
    : ErrorValue(internal::kKindInfo<Kind>) {}

template <class Kind, const auto&... kCountsAs>
constexpr ErrorKind<Kind, kCountsAs...>::ErrorKind(const ErrorKind& /*other*/) noexcept
    : ErrorValue(internal::kKindInfo<Kind>) {}

// Defined here, where the base's constructor is, so that every compiler can evaluate them while
// compiling.
// NOLINTBEGIN(*-avoid-c-arrays,cppcoreguidelines-pro-bounds-array-to-pointer-decay): arrays
template <std::size_t N>
constexpr SentinelError::SentinelError(const char (&literal)[N]) noexcept
    : text_(literal, literal[N - 1] == '\0' ? N - 1 : N) {}

template <std::size_t N>
constexpr SentinelError::SentinelError(char (&buffer)[N]) noexcept
    : text_(std::string_view(buffer, N).substr(0, std::string_view(buffer, N).find('\0'))) {}
// NOLINTEND(*-avoid-c-arrays,cppcoreguidelines-pro-bounds-array-to-pointer-decay)

constexpr SentinelError::SentinelError(std::string_view text) noexcept : text_(text) {}

// Always inlined, so that what the records decide costs no call.
constexpr bool Matches(ErrorRef err, ErrorRef target) noexcept {
  // An error asked about itself, as a named constant most often is, is settled first: no error
  // is no error (rule 1), and a sentinel of this image is itself (rule 2). The record of this
  // image's sentinels is known where this is compiled, so that whether an error is one of them
  // takes no load beyond its record's address.
  const ErrorValue* const examined = internal::AddressOf(err);
  const ErrorValue* const asked = internal::AddressOf(target);
  if (examined == asked) {
    // Two tests rather than one `||`, so that the compiler lays out the sentinel's way, not the
    // empty handle's, as the one that runs straight on.
    if (examined == nullptr) [[unlikely]] {
      return true;
    }
    if (&examined->KindInfo() == &internal::kKindInfo<SentinelError>) [[likely]] {
      return true;
    }
  } else if (examined == nullptr || asked == nullptr) [[unlikely]] {
    return false;
  }
  // What the records decide is decided inline. Two sentinels of one record are matched by their
  // texts alone: a sentinel's Is() would compare the same texts again, and it wraps nothing. An
  // error that wraps nothing, against one of another kind in its own image, has only its Is().
  const internal::ErrorKindInfo& kind = examined->KindInfo();
  const internal::ErrorKindInfo& target_kind = asked->KindInfo();
  if (&kind == &target_kind) [[likely]] {
    if (&kind == &internal::kKindInfo<SentinelError>) [[likely]] {
      return internal::EqualSentinels(*examined, *asked);
    }
  } else if (kind.image == target_kind.image && kind.matches_wrapped == nullptr) {
    return internal::MatchesByRule3(*examined, *asked);
  }
  return internal::MatchesAnyKind(*examined, *asked);
}

// The mark is repeated here, where clang reads it for a template.
template <class Kind>
constexpr const Kind* Find(ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept {
  static_assert(ErrorKindType<Kind>, "Find<Kind>(): Kind is an error kind");
  if (!err) {
    return nullptr;
  }
  const ErrorValue* found = nullptr;
  if (internal::IsOfKind<Kind>(*err)) {
    found = &*err;
  } else if (err->KindInfo().matches_wrapped != nullptr) {
    found = internal::FindBelow<Kind>(*err);
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): it is of kind Kind
  return static_cast<const Kind*>(found);
}

constexpr std::optional<std::size_t> FirstMatch(ErrorRef err,
                                                std::span<const ErrorRef> targets) noexcept {
  if (!err) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!targets[i]) {
        return i;
      }
    }
    return std::nullopt;
  }
  const internal::FirstOfTargets first{targets};
  if (!first.Ask(*err) && err->KindInfo().matches_wrapped != nullptr) {
    static_cast<void>(internal::SearchWrapped(*err, first));
  }
  return first.Found();
}

// The sentinels: constants, fixed at build time.
inline constexpr SentinelError ErrId{"Wrong ID"};
inline constexpr SentinelError ErrTest{"Wrong Test"};

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_H_
