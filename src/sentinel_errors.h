// sentinel_errors.h: errors as plain values, and how to ask whether an error is a given one.
//
// An error here is an ordinary value that states what went wrong through its message text. A
// sentinel error is an error whose whole identity is that text: two sentinels with the same text
// are the same sentinel, wherever and however each was made. This header offers:
//
//   ErrorValue      the interface every error kind implements.
//   ErrorKind<K>    the base class of a kind K, which gives K its identity.
//   ErrorRef        a borrowed handle to an error of any kind, or empty for "no error".
//   Matches         whether an examined error matches a target error.
//   SentinelError   the kind whose identity is its text, and the sentinels ErrId and ErrTest.
//
// Example:
//
//   sentinel::ErrorRef err = LookUp(id);  // empty when the lookup worked
//   if (sentinel::Matches(err, sentinel::ErrId)) { ... }
//
// Matching decides by equality first and then by the examined error's own Is(), which a kind
// overrides to answer for errors it is not equal to. Is() is asked of the examined error only,
// never of the target, so matching is directional.
//
// The design, in short:
//   - Each kind has one ErrorKindInfo, made by ErrorKind<K>, and every value points to its
//     kind's. Its address is the kind's identity, so "is this of kind K" is one pointer
//     comparison and needs no run-time type information.
//   - Equality as an error means same kind and equal by the kind's own operator==, which
//     ErrorKind<K> finds at compile time; a kind without one is equal to nothing, and matching
//     goes on to Is(). An error is equal to itself without a call, which is how a sentinel is
//     most often matched.
//   - Is() is a virtual with a default that declines, so a kind that needs nothing overrides
//     nothing.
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
#include <string_view>

namespace sentinel {

class ErrorValue;

// ErrorKindInfo
//
// What matching needs to know about a kind, held as data so that rule 2 of Matches() costs no
// call when it decides by identity. There is one per kind, made by ErrorKind<Kind>; its address
// is the kind's identity.
struct ErrorKindInfo {
  // The kind's own equality, for two values of the kind; null for a kind without one.
  bool (*equal)(const ErrorValue& lhs, const ErrorValue& rhs) noexcept;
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
  // Matches() asks it of the examined error only, and only after equality has failed. The
  // default declines; a kind overrides it to claim matches of its own.
  [[nodiscard]] virtual constexpr bool Is(const ErrorValue& /*target*/) const noexcept {
    return false;
  }

  // Equals()
  //
  // Whether `other` is the same error: of the same kind as this one, and equal to it by the
  // kind's operator==. A value is equal to itself without asking the operator. Always false for
  // a kind without an operator==.
  [[nodiscard]] constexpr bool Equals(const ErrorValue& other) const noexcept {
    return kind_ == other.kind_ && kind_->equal != nullptr &&
           (this == &other || kind_->equal(*this, other));
  }

  // KindId()
  //
  // The identity of this error's kind: equal for two errors exactly when they are of the same
  // kind. It is an address and means nothing beyond that.
  [[nodiscard]] constexpr const void* KindId() const noexcept { return kind_; }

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

template <class Kind>
constexpr ErrorKindInfo MakeKindInfo() noexcept {
  if constexpr (std::equality_comparable<Kind>) {
    return {&EqualByOperator<Kind>};
  } else {
    return {nullptr};
  }
}

// Made where a Kind is first constructed, when Kind is complete and its operator== can be seen.
template <class Kind>
inline constexpr ErrorKindInfo kKindInfo = MakeKindInfo<Kind>();

}  // namespace internal

// ErrorKind<Kind>
//
// The base class of an error kind, used as `class Kind final : public ErrorKind<Kind>`. It gives
// Kind its identity. Kind implements Error() and may override Is(). If Kind has an operator==,
// that operator is its equality as an error; otherwise Kind has none, and Matches() goes
// straight on to Is(). The operator must be written out: a defaulted one would have to compare
// this base, which has no operator==, so it would be deleted and Kind would have no equality.
template <class Kind>
class ErrorKind : public ErrorValue {
 protected:
  constexpr ErrorKind() noexcept : ErrorValue(internal::kKindInfo<Kind>) {}
  constexpr ~ErrorKind() = default;
};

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

// Matches()
//
// Whether the examined error `err` matches `target`. The first rule that applies decides:
//   1. If either handle is empty, the result is true exactly when both are.
//   2. If `err` equals `target` (same kind, and equal by the kind's operator==), true.
//      A kind without equality never matches by this rule.
//   3. If `err.Is(target)` says true, true.
//   4. Otherwise false.
// Is() is consulted on `err` only, never on `target`, and never when rule 1 or 2 decides.
[[nodiscard]] constexpr bool Matches(ErrorRef err, ErrorRef target) noexcept {
  if (!err || !target) {
    return !err && !target;
  }
  return target->Equals(*err) || err->Is(*target);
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
