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
// How a kind is known, in the executable and in every shared library or DLL
//
// Two values are of one kind exactly when they are of one C++ type, wherever each was made, and
// no run-time type information is needed to tell.
//   - Every kind has a record, made by ErrorKind<K> while compiling, and every value points to
//     its kind's. Within one program image (the executable, or one shared library or DLL) a kind
//     has one record, so there "same record" is "same kind": one pointer comparison.
//   - Across images it is not so: a DLL always has records of its own, and so does a shared
//     library built with hidden visibility. So a record also says which image holds it, and keeps
//     the kind's qualified name as the compiler spells it. Records of two images are of one kind
//     when their names are equal, since C++ has one type under one qualified name. (Images that
//     define two types under one name break that rule, and are taken for one kind here, as they
//     are by C++'s own type information.) Names are compared only for records of two images.
//   - A spelling that more than one type can have is not kept: one that involves an unnamed
//     namespace, a class declared inside a function, a lambda or an unnamed class, or a value as
//     a template argument. Such a kind is told apart by its record alone, so it is a kind of its
//     own in each image; same-named kinds in unnamed namespaces of two files are two kinds.
//   - Clang spells a class declared inside a function by its bare name alone. Within one image
//     that changes nothing; across images, such a kind must not share its name with another.
//     Images built by different compilers agree on a kind where both spell its name alike.
//   - A name is kept rather than a number made from it, because two names can share a number but
//     never a spelling; and rather than a number that each kind's author picks, which would be one
//     more line for every kind to write.
//
// What matching costs: Matches() decides inline what the records decide, with no call: two
// sentinels of one image by their texts, and an error that has no Is() and wraps nothing against
// an error of another kind. Anything else is one call out of line, and then one call to each
// operator==, Is() or Wrapped() that a record says the kind has. Everything is constexpr and
// noexcept: the sentinels are constants, and matching them allocates nothing, cannot fail and
// can be evaluated by the compiler.
//
// All values here are immutable, so any number of threads may read and match them at once.

#ifndef SENTINEL_ERRORS_H_
#define SENTINEL_ERRORS_H_

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

namespace sentinel {

class ErrorValue;

namespace internal {
struct ErrorKindInfo;
}  // namespace internal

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
  [[nodiscard, gnu::always_inline]] constexpr bool Equals(const ErrorValue& other) const noexcept;

  // IsSameKindAs()
  //
  // Whether `other` is of the same kind as this error: of the same C++ type, wherever each was
  // made (see "How a kind is known" at the top of this file).
  [[nodiscard]] constexpr bool IsSameKindAs(const ErrorValue& other) const noexcept;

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
  constexpr ErrorKind() noexcept;
  constexpr ~ErrorKind() = default;
};

// Bounds on how far matching follows wrapped errors. Errors more levels down than
// kMaxWrapDepth, and errors beyond the first kMaxErrorsExamined (the examined error included),
// are not examined: a wrap loop, a very deep chain or a huge tree ends the search, with false
// unless an error within the bounds matched. Matching never allocates, and it recurses at most
// kMaxWrapDepth calls deep.
inline constexpr std::size_t kMaxWrapDepth = 32;
inline constexpr std::size_t kMaxErrorsExamined = 256;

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
[[nodiscard, gnu::always_inline]] constexpr bool Matches(ErrorRef err, ErrorRef target) noexcept;

// SentinelError
//
// An error whose whole identity is its message text. Two SentinelErrors are equal exactly when
// their texts are equal byte for byte, and a SentinelError counts as a match for any error, of
// any kind, whose Error() yields its text. The sentinels ErrId and ErrTest are at the end of
// this file.
//
// The text is held as a view, not copied: it must outlive the error, as a string literal does.
class SentinelError final : public ErrorKind<SentinelError> {
 public:
  constexpr explicit SentinelError(std::string_view text) noexcept;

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

// ---------------------------------------------------------------------------------------------
// How it works. Nothing below is part of the interface.

namespace internal {

// How two values of one kind are compared as errors.
enum class Equality : unsigned char {
  kNone,        // no operator==: a value is equal to nothing, not even to itself
  kByOperator,  // by the kind's operator==, called through ErrorKindInfo::equal_by_operator
  kByText,      // SentinelError: by text, compared inline; its Is() compares the same texts
};

// ErrorKindInfo
//
// The record of one kind: what identifies it, and what matching may ask of its values, held as
// data so that matching can decide without calling the kind where it can. Made by
// ErrorKind<Kind> while compiling; one per kind in each program image.
struct ErrorKindInfo {
  // The image that holds this record: the address of its kThisImage.
  const char* image;
  // The kind's qualified name, where the compiler's spelling of it belongs to this one type;
  // empty otherwise, and then the kind is told apart by its record's address alone.
  std::string_view unique_name;
  Equality equality;
  // For Equality::kByOperator, the kind's operator== on two of its values; null otherwise.
  bool (*equal_by_operator)(const ErrorValue& lhs, const ErrorValue& rhs) noexcept;
  bool overrides_is;
  bool overrides_wrapped;
};

// One object per program image, whose address tells images apart. Hidden where the platform has
// visibility, so that the dynamic linker never makes two images share it; a DLL always has its
// own.
#if defined(__GNUC__) && !defined(_WIN32)
[[gnu::visibility("hidden")]]
#endif
inline constexpr char kThisImage = 0;

// The signature the compiler gives this function for Kind, which spells Kind's name. Other
// compilers give none, and their kinds are told apart by their records alone.
template <class Kind>
consteval std::string_view Signature() noexcept {
#if defined(__GNUC__) || defined(__clang__)
  return __PRETTY_FUNCTION__;  // NOLINT(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
#else
  return {};
#endif
}

// Where a type's name stands in Signature(), found from a type whose spelling is known.
inline constexpr std::string_view kKnownName = "double";
inline constexpr std::size_t kNameStart = Signature<double>().find(kKnownName);
inline constexpr std::size_t kAfterName =
    Signature<double>().size() - kNameStart - kKnownName.size();

template <class Kind>
consteval std::string_view SpelledName() noexcept {
  constexpr std::string_view signature = Signature<Kind>();
  if constexpr (kNameStart == std::string_view::npos) {
    return {};
  } else {
    return signature.substr(kNameStart, signature.size() - kNameStart - kAfterName);
  }
}

// Whether `name` spells a type in qualified names alone, with template arguments that are such
// names too. That leaves out every spelling that more than one type can have: an unnamed
// namespace, "{anonymous}" or "(anonymous namespace)"; a function's scope, "f()::Local"; a
// lambda or an unnamed class, "<lambda()>" or "(unnamed struct at ...)"; and a value as a
// template argument, which one compiler spells alike for 1 and 1u.
consteval bool SpellsOneType(std::string_view name) noexcept {
  bool argument_starts = true;  // what comes next starts the name or a template argument
  for (const char c : name) {
    const bool letter = ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') || c == '_';
    const bool digit = '0' <= c && c <= '9';
    if (argument_starts && c != ' ') {
      if (!letter && c != ':') {
        return false;
      }
      argument_starts = false;
    }
    if (c == '<' || c == ',') {
      argument_starts = true;
    } else if (!letter && !digit && c != ':' && c != '>' && c != ' ' && c != '*' && c != '&') {
      return false;
    }
  }
  return !name.empty();
}

// The kind's name as a record keeps it: its spelling where that belongs to Kind alone, else
// nothing.
template <class Kind>
consteval auto UniqueName() noexcept {
  constexpr std::string_view name = SpelledName<Kind>();
  std::array<char, SpellsOneType(name) ? name.size() : 0> chars{};
  for (std::size_t i = 0; i < chars.size(); ++i) {
    chars[i] = name[i];
  }
  return chars;
}

template <class Kind>
inline constexpr auto kUniqueName = UniqueName<Kind>();

template <class Kind>
constexpr bool EqualByOperator(const ErrorValue& lhs, const ErrorValue& rhs) noexcept {
  return static_cast<const Kind&>(lhs) == static_cast<const Kind&>(rhs);
}

// Whether Kind declares a member function of its own where ErrorValue has `base_member`: then
// naming it through Kind gives a member of Kind, not of ErrorValue.
template <class KindMember, class BaseMember>
consteval bool Overrides(KindMember /*kind_member*/, BaseMember /*base_member*/) noexcept {
  return !std::is_same_v<KindMember, BaseMember>;
}

template <class Kind>
consteval ErrorKindInfo MakeKindInfo() noexcept {
  ErrorKindInfo info{.image = &kThisImage,
                     .unique_name = {kUniqueName<Kind>.data(), kUniqueName<Kind>.size()},
                     .equality = Equality::kNone,
                     .equal_by_operator = nullptr,
                     .overrides_is = Overrides(&Kind::Is, &ErrorValue::Is),
                     .overrides_wrapped = Overrides(&Kind::Wrapped, &ErrorValue::Wrapped)};
  if constexpr (std::is_same_v<Kind, SentinelError>) {
    info.equality = Equality::kByText;
  } else if constexpr (std::equality_comparable<Kind>) {
    info.equality = Equality::kByOperator;
    info.equal_by_operator = &EqualByOperator<Kind>;
  }
  return info;
}

// Made where a Kind is first constructed, when Kind is complete and its operator== can be seen.
template <class Kind>
inline constexpr ErrorKindInfo kKindInfo = MakeKindInfo<Kind>();

// Whether two records have one unique name. Kept out of line: it is asked only of records from
// two images, and matching inlines everything it asks more often.
[[gnu::noinline]] constexpr bool SameUniqueName(const ErrorKindInfo& lhs,
                                                const ErrorKindInfo& rhs) noexcept {
  return !lhs.unique_name.empty() && lhs.unique_name == rhs.unique_name;
}

// Whether two different records are of one kind: records of different images with one name.
constexpr bool OneKindInTwoImages(const ErrorKindInfo& lhs, const ErrorKindInfo& rhs) noexcept {
  return lhs.image != rhs.image && SameUniqueName(lhs, rhs);
}

// SentinelError's text, read without a call. Only for an error whose record says it is a
// sentinel.
constexpr std::string_view SentinelText(const ErrorValue& sentinel) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return static_cast<const SentinelError&>(sentinel).Error();
}

// Rule 2 for two values of one kind. Both records are asked whether the values are sentinels:
// they agree, and asking both lets the compiler see that no value of another kind that it knows
// of is ever read as a sentinel.
constexpr bool EqualOfOneKind(const ErrorValue& lhs, const ErrorValue& rhs) noexcept {
  const ErrorKindInfo& kind = lhs.KindInfo();
  switch (kind.equality) {
    case Equality::kNone:
      return false;
    case Equality::kByText:
      return &lhs == &rhs || (rhs.KindInfo().equality == Equality::kByText &&
                              SentinelText(lhs) == SentinelText(rhs));
    case Equality::kByOperator:
      return &lhs == &rhs || kind.equal_by_operator(lhs, rhs);
  }
  return false;
}

// Rules 2 and 3 of Matches() at one error.
constexpr bool MatchesHere(const ErrorValue& err, const ErrorValue& target) noexcept {
  if (target.Equals(err)) {
    return true;
  }
  const ErrorKindInfo& kind = err.KindInfo();
  // SentinelError's Is() would compare the same two texts again for a target of its own kind.
  return kind.overrides_is && !(kind.equality == Equality::kByText && err.IsSameKindAs(target)) &&
         err.Is(target);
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
    if (next->KindInfo().overrides_wrapped && depth + 1 < kMaxWrapDepth) {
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

// Always inlined: in an Is() that asks it about a named sentinel, it comes down to comparing two
// records and a text with that sentinel's.
constexpr bool ErrorValue::Equals(const ErrorValue& other) const noexcept {
  return IsSameKindAs(other) && internal::EqualOfOneKind(*this, other);
}

constexpr bool ErrorValue::IsSameKindAs(const ErrorValue& other) const noexcept {
  return kind_ == other.kind_ || internal::OneKindInTwoImages(*kind_, *other.kind_);
}

template <class Kind>
constexpr ErrorKind<Kind>::ErrorKind() noexcept : ErrorValue(internal::kKindInfo<Kind>) {}

// Defined here, where the base's constructor is, so that every compiler can evaluate it while
// compiling.
constexpr SentinelError::SentinelError(std::string_view text) noexcept : text_(text) {}

namespace internal {

// Matches() for two errors, neither empty, of any kinds. Kept out of line, so that what
// Matches() decides inline stays small.
[[gnu::noinline]] constexpr bool MatchesAnyKind(const ErrorValue& err,
                                                const ErrorValue& target) noexcept {
  return MatchesHere(err, target) ||
         (err.KindInfo().overrides_wrapped &&
          MatchesWrapped(err, target, 0, kMaxErrorsExamined - 1).matched);
}

}  // namespace internal

// Always inlined, so that what the records decide costs no call.
constexpr bool Matches(ErrorRef err, ErrorRef target) noexcept {
  if (!err || !target) [[unlikely]] {
    return !err && !target;
  }
  // What the records decide is decided inline. Two sentinels of one record are matched by their
  // texts alone: a sentinel's Is() would compare the same texts again, and it wraps nothing. An
  // error that neither has Is() nor wraps matches nothing of another kind in its own image.
  const internal::ErrorKindInfo& kind = err->KindInfo();
  const internal::ErrorKindInfo& target_kind = target->KindInfo();
  if (&kind == &target_kind) [[likely]] {
    if (kind.equality == internal::Equality::kByText) {
      return internal::EqualOfOneKind(*err, *target);
    }
  } else if (!kind.overrides_is && !kind.overrides_wrapped && kind.image == target_kind.image) {
    return false;
  }
  return internal::MatchesAnyKind(*err, *target);
}

// The sentinels: constants, fixed at build time.
inline constexpr SentinelError ErrId{"Wrong ID"};
inline constexpr SentinelError ErrTest{"Wrong Test"};

}  // namespace sentinel

#endif  // SENTINEL_ERRORS_H_
