// sentinel_errors.h: errors as plain values, and how to ask whether an error is a given one.
//
// An error here is an ordinary value that states what went wrong through its message text. A
// sentinel error is an error whose whole identity is that text: two sentinels with the same text
// are the same sentinel, wherever and however each was made. This header offers:
//
//   ErrorValue      the interface every error kind implements.
//   ErrorKind<K>    the base class of a kind K, which gives K its identity.
//   ErrorRef        a borrowed handle to an error of any kind, or empty for "no error".
//   Matches         whether an examined error, or an error it wraps, matches a target error.
//   SentinelError   the kind whose identity is its text, and the sentinels ErrId and ErrTest.
//
// Example:
//
//   sentinel::ErrorRef err = LookUp(id);  // empty when the lookup worked
//   if (sentinel::Matches(err, sentinel::ErrId)) { ... }
//
// Matching decides by equality first and then by the examined error's own Is(), which a kind
// overrides to answer for errors it is not equal to; then it does the same for the errors that
// the examined error wraps. Is() is asked of the examined error and what it wraps, never of the
// target, so matching is directional.
//
// The design, in short:
//   - Each kind has one ErrorKindInfo, made by ErrorKind<K>, and every value points to its
//     kind's. Its address is the kind's identity, so "is this of kind K" is one pointer
//     comparison and needs no run-time type information.
//   - Equality as an error means same kind and equal by the kind's own operator==, which
//     ErrorKind<K> finds at compile time; a kind without one is equal to nothing, and matching
//     goes on to Is(). An error is equal to itself without a call, which is how a sentinel is
//     most often matched.
//   - Is() and Wrapped() are virtuals whose defaults decline and wrap nothing, so a kind that
//     needs neither overrides nothing. ErrorKindInfo records which ones a kind overrides, so
//     matching calls only those.
//   - Everything is constexpr and noexcept: the sentinels are constants, and matching them
//     allocates nothing, cannot fail and can be evaluated by the compiler.
//
// Defining a kind of your own:
//
//   // A failed lookup, which also counts as ErrId.
//   class UserNotFound final : public sentinel::ErrorKind<UserNotFound> {
//    public:
//     constexpr std::string_view Error() const noexcept override { return "no such user"; }
//     constexpr bool Is(const sentinel::ErrorValue& target) const noexcept override {
//       return target.Equals(sentinel::ErrId);
//     }
//   };
//
//   constexpr UserNotFound kUserNotFound{};
//   static_assert(sentinel::Matches(kUserNotFound, sentinel::ErrId));
//   static_assert(!sentinel::Matches(sentinel::ErrId, kUserNotFound));
//
// A kind with equality gives it as an operator==, as SentinelError below does.
//
// All values here are immutable, so any number of threads may read and match them at once.

#ifndef SENTINEL_ERRORS_H_
#define SENTINEL_ERRORS_H_

#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

namespace sentinel {

class ErrorValue;

// ErrorRef
//
// A handle to one error value of any kind, or empty, which means "no error". It only borrows the
// value: the value must outlive every use of the handle.
class ErrorRef {
 public:
  // An empty handle: no error.
  constexpr ErrorRef() noexcept = default;

  // A handle to `error`. Implicit, so that any error value can be passed where a handle is taken.
  constexpr ErrorRef(const ErrorValue& error) noexcept  // NOLINT(google-explicit-constructor)
      : error_(&error) {}

  // True when the handle refers to an error.
  [[nodiscard]] constexpr explicit operator bool() const noexcept { return error_ != nullptr; }

  // The error referred to. The handle must not be empty.
  [[nodiscard]] constexpr const ErrorValue& operator*() const noexcept { return *error_; }
  [[nodiscard]] constexpr const ErrorValue* operator->() const noexcept { return error_; }

 private:
  const ErrorValue* error_ = nullptr;
};

// ErrorKindInfo
//
// What a kind offers, held as data so that matching can ask a kind what it offers without
// calling it, and decide by identity without a call. There is one per kind, made by
// ErrorKind<Kind>; its address is the kind's identity.
struct ErrorKindInfo {
  // The kind's own equality, for two values of the kind; null for a kind without one.
  bool (*equal)(const ErrorValue& lhs, const ErrorValue& rhs) noexcept;
  // Whether the kind overrides Is().
  bool offers_is;
  // Whether the kind overrides Wrapped().
  bool wraps;
};

// ErrorValue
//
// The interface of every error value. A kind derives from it through ErrorKind<Kind>.
//
// Error values are borrowed through references and ErrorRef, never owned through this interface,
// which is why its destructor is protected and not virtual.
class ErrorValue {
 public:
  // Error()
  //
  // The message text, exactly as the kind states it. Never fails.
  [[nodiscard]] virtual constexpr std::string_view Error() const noexcept = 0;

  // Is()
  //
  // Whether this error should count as a match for `target` even though the two are not equal.
  // Matches() asks it of the examined error and the errors that one wraps, never of the target,
  // and only after equality has failed. The default declines; a kind overrides it to claim
  // matches of its own.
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
  // kind's operator==. A value is equal to itself without asking the operator. Always false for
  // a kind without an operator==.
  [[nodiscard]] constexpr bool Equals(const ErrorValue& other) const noexcept {
    return kind_ == other.kind_ && kind_->equal != nullptr &&
           (this == &other || kind_->equal(*this, other));
  }

  // KindInfo()
  //
  // What this error's kind offers. Two errors are of the same kind exactly when their KindInfo()s
  // are the same object.
  [[nodiscard]] constexpr const ErrorKindInfo& KindInfo() const noexcept { return *kind_; }

 protected:
  constexpr explicit ErrorValue(const ErrorKindInfo& kind) noexcept : kind_(&kind) {}
  constexpr ~ErrorValue() = default;

 private:
  const ErrorKindInfo* kind_;
};

namespace internal {

template <class Kind>
constexpr bool EqualByOperator(const ErrorValue& lhs, const ErrorValue& rhs) noexcept {
  return static_cast<const Kind&>(lhs) == static_cast<const Kind&>(rhs);
}

// Whether Kind declares a member function of its own where ErrorValue has `base_member`: then
// naming it through Kind gives a member of Kind, not of ErrorValue.
template <class KindMember, class BaseMember>
constexpr bool Overrides(KindMember /*kind_member*/, BaseMember /*base_member*/) noexcept {
  return !std::is_same_v<KindMember, BaseMember>;
}

template <class Kind>
constexpr ErrorKindInfo MakeKindInfo() noexcept {
  ErrorKindInfo info{.equal = nullptr,
                     .offers_is = Overrides(&Kind::Is, &ErrorValue::Is),
                     .wraps = Overrides(&Kind::Wrapped, &ErrorValue::Wrapped)};
  if constexpr (std::equality_comparable<Kind>) {
    info.equal = &EqualByOperator<Kind>;
  }
  return info;
}

// Made where a Kind is first constructed, when Kind is complete and its operator== can be seen.
template <class Kind>
inline constexpr ErrorKindInfo kKindInfo = MakeKindInfo<Kind>();

}  // namespace internal

// ErrorKind<Kind>
//
// The base class of an error kind, used as `class Kind final : public ErrorKind<Kind>`. It gives
// Kind its identity. Kind implements Error() and may override Is() and Wrapped(). If Kind has an
// operator==, that operator is its equality as an error; otherwise Kind has none, and Matches()
// goes straight on to Is(). The operator must be written out: a defaulted one would have to
// compare this base, which has no operator==, so it would be deleted and Kind would have no
// equality.
template <class Kind>
class ErrorKind : public ErrorValue {
 protected:
  constexpr ErrorKind() noexcept : ErrorValue(internal::kKindInfo<Kind>) {}
  constexpr ~ErrorKind() = default;
};

// Bounds on how far matching follows wrapped errors. Errors more levels down than
// kMaxWrapDepth, and errors beyond the first kMaxErrorsExamined (the examined error included),
// are not examined: a wrap loop, a very deep chain or a huge tree ends the search, with false
// unless an error within the bounds matched. Matching never allocates, and it recurses at most
// kMaxWrapDepth calls deep.
inline constexpr std::size_t kMaxWrapDepth = 32;
inline constexpr std::size_t kMaxErrorsExamined = 256;

namespace internal {

// Rules 2 and 3 of Matches() at one error.
constexpr bool MatchesHere(const ErrorValue& err, const ErrorValue& target) noexcept {
  return target.Equals(err) || (err.KindInfo().offers_is && err.Is(target));
}

// How a search through wrapped errors ended: whether it matched, and how many more errors it may
// examine.
struct WrappedSearch {
  bool matched;
  std::size_t budget;
};

// Rules 2 and 3 at every error that `err` wraps, directly or not, depth first. `err` is `depth`
// levels below the examined error, and the recursion goes at most kMaxWrapDepth calls deep.
// NOLINTNEXTLINE(misc-no-recursion)
constexpr WrappedSearch MatchesWrapped(const ErrorValue& err, const ErrorValue& target,
                                       std::size_t depth, std::size_t budget) noexcept {
  for (const ErrorRef next : err.Wrapped()) {
    if (!next) {
      continue;
    }
    if (budget == 0) {
      return {.matched = false, .budget = 0};
    }
    --budget;
    if (MatchesHere(*next, target)) {
      return {.matched = true, .budget = budget};
    }
    if (next->KindInfo().wraps && depth + 1 < kMaxWrapDepth) {
      const WrappedSearch deeper = MatchesWrapped(*next, target, depth + 1, budget);
      if (deeper.matched || deeper.budget == 0) {
        return deeper;
      }
      budget = deeper.budget;
    }
  }
  return {.matched = false, .budget = budget};
}

}  // namespace internal

// Matches()
//
// Whether the examined error `err` matches `target`. The first rule that applies decides:
//   1. If either handle is empty, the result is true exactly when both are.
//   2. If `err` equals `target` (same kind, and equal by the kind's operator==), true.
//      A kind without equality never matches by this rule.
//   3. If `err.Is(target)` says true, true.
//   4. Otherwise, rules 2 and 3 are applied, with the same target, to each error that `err`
//      wraps, depth first and in the order each kind lists them, within kMaxWrapDepth and
//      kMaxErrorsExamined; true at the first that matches, false if none does.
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
[[nodiscard]] constexpr bool Matches(ErrorRef err, ErrorRef target) noexcept {
  if (!err || !target) {
    return !err && !target;
  }
  if (internal::MatchesHere(*err, *target)) {
    return true;
  }
  if (!err->KindInfo().wraps) [[likely]] {  // as most kinds do
    return false;
  }
  return internal::MatchesWrapped(*err, *target, 0, kMaxErrorsExamined - 1).matched;
}

// SentinelError
//
// An error whose whole identity is its message text. Two SentinelErrors are equal exactly when
// their texts are equal byte for byte, and a SentinelError counts as a match for any error, of
// any kind, whose Error() yields its text.
//
// The text is held as a view, not copied: it must outlive the error, as a string literal does.
class SentinelError final : public ErrorKind<SentinelError> {
 public:
  constexpr explicit SentinelError(std::string_view text) noexcept : text_(text) {}

  // Error()
  //
  // The text, unchanged.
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return text_; }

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
  // Defined out of line so that the class's virtual table is emitted once, in the library,
  // rather than in every file that uses a sentinel.
  virtual void Anchor() const noexcept;

  std::string_view text_;
};

// The sentinels: constants, fixed at build time.
inline constexpr SentinelError ErrId{"Wrong ID"};
inline constexpr SentinelError ErrTest{"Wrong Test"};

}  // namespace sentinel

#endif  // SENTINEL_ERRORS_H_
