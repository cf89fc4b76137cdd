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
//   Find<K>         the first error of kind K among an error and the errors it wraps.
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
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// SENTINEL_LIFETIME_BOUND marks a constructor's parameter whose argument the new object goes on
// referring to, and SENTINEL_BORROWER a class whose objects refer to what they were made from:
// then clang warns where such an object is made from a temporary that dies before it. Other
// compilers have no such warning, and the marks are empty there.
#if defined(__has_cpp_attribute) && __has_cpp_attribute(clang::lifetimebound)
#define SENTINEL_LIFETIME_BOUND [[clang::lifetimebound]]
#else
#define SENTINEL_LIFETIME_BOUND
#endif
#if defined(__has_cpp_attribute) && __has_cpp_attribute(gsl::Pointer)
#define SENTINEL_BORROWER [[gsl::Pointer]]
#else
#define SENTINEL_BORROWER
#endif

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
  constexpr ErrorRef(  // NOLINT(google-explicit-constructor)
      const ErrorValue& error SENTINEL_LIFETIME_BOUND) noexcept
      : error_(&error) {}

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

// Bounds on how far matching follows wrapped errors, and what matching guarantees within them.
// Matches(err, target) is true exactly when some error that `err` reaches through at most
// kMaxWrapDepth wraps (`err` itself through none) matches `target` by rule 2 or 3, whenever
// those errors number at most kMaxErrorsExamined, `err` included. An error counts once however
// many ways lead to it, so loops and shared errors use up nothing. Beyond the bounds, the result
// is true only if an error that was examined matched. Errors are examined depth first, in the
// order each kind lists them, each at its first visit; an error first reached through more wraps
// than a later way needs is searched below again, but not examined again. Matching never
// allocates, and it recurses at most kMaxWrapDepth calls deep.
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

// Find<Kind>()
//
// The first error of kind Kind among `err` and the errors it wraps, or null if there is none or
// `err` is empty. Errors are looked at in the order and within the bounds in which Matches()
// examines them, with the same guarantee: when the errors that `err` reaches through at most
// kMaxWrapDepth wraps number at most kMaxErrorsExamined, an error of kind Kind among them is
// found. "Of kind Kind" is as IsSameKindAs() tells, so a value made in another image is found.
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
[[nodiscard]] constexpr const Kind* Find(ErrorRef err) noexcept;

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
  constexpr explicit SentinelError(std::string_view text SENTINEL_LIFETIME_BOUND) noexcept;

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
  // For a kind that overrides Wrapped(), rules 2 and 3 at what a value of the kind wraps
  // (MatchesWrapped() below); null for a kind that wraps nothing, so that a program whose kinds
  // wrap nothing carries no search through wrapped errors.
  bool (*matches_wrapped)(const ErrorValue& err, const ErrorValue& target) noexcept;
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

constexpr bool MatchesWrapped(const ErrorValue& err, const ErrorValue& target) noexcept;

template <class Kind>
consteval ErrorKindInfo MakeKindInfo() noexcept {
  ErrorKindInfo info{.image = &kThisImage,
                     .unique_name = {kUniqueName<Kind>.data(), kUniqueName<Kind>.size()},
                     .equality = Equality::kNone,
                     .equal_by_operator = nullptr,
                     .overrides_is = Overrides(&Kind::Is, &ErrorValue::Is),
                     .matches_wrapped = nullptr};
  if constexpr (Overrides(&Kind::Wrapped, &ErrorValue::Wrapped)) {
    info.matches_wrapped = &MatchesWrapped;
  }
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

// Whether two records are of one kind: the same record, or records of two images with one name.
constexpr bool OneKind(const ErrorKindInfo& lhs, const ErrorKindInfo& rhs) noexcept {
  return &lhs == &rhs || (lhs.image != rhs.image && SameUniqueName(lhs, rhs));
}

// SentinelError's text, read without a call. Only for an error whose record says it is a
// sentinel.
constexpr std::string_view SentinelText(const ErrorValue& sentinel) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return static_cast<const SentinelError&>(sentinel).Error();
}

// Rule 2 for two sentinels: one sentinel, or two with one text.
constexpr bool EqualSentinels(const ErrorValue& lhs, const ErrorValue& rhs) noexcept {
  return &lhs == &rhs || SentinelText(lhs) == SentinelText(rhs);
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
      return rhs.KindInfo().equality == Equality::kByText && EqualSentinels(lhs, rhs);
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

// Question
//
// What a search through wrapped errors asks of each error it reaches.
class Question {
 public:
  [[nodiscard]] virtual constexpr bool Ask(const ErrorValue& err) const noexcept = 0;

 protected:
  constexpr ~Question() = default;
};

// Reached
//
// The errors that one search has reached, each with the fewest wraps it was reached through: at
// most kMaxErrorsExamined of them, the examined error included. They are found by address in a
// hash table, so that a search takes time in proportion to what it reaches, and nothing is
// allocated. Only the table's bitmap of used slots is cleared when a search begins; the rest is
// written as the search fills it. (While compiling, addresses cannot be hashed, and the errors
// are looked through in turn.)
class Reached {
 public:
  // What reaching an error again, or for the first time, means for the search.
  enum class Outcome : unsigned char {
    kFirst,   // reached for the first time: it is asked, and what it wraps is searched
    kNearer,  // reached before through more wraps: what it wraps is searched again
    kAgain,   // reached before through no more wraps: nothing new lies below it
    kNoRoom,  // new, and there is no room for it: the search ends
  };

  // A search that has reached `examined`, and nothing else yet.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the rest is written as it fills
  constexpr explicit Reached(const ErrorValue& examined) noexcept {
    static_cast<void>(Reach(examined, 0));
  }

  // Reaches `err` through `depth` wraps.
  constexpr Outcome Reach(const ErrorValue& err, std::size_t depth) noexcept {
    const std::size_t index = IndexOf(err);
    if (index < count_) {
      if (depths_[index] <= depth) {
        return Outcome::kAgain;
      }
      depths_[index] = static_cast<std::uint8_t>(depth);
      return Outcome::kNearer;
    }
    if (count_ == kMaxErrorsExamined) {
      full_ = true;
      return Outcome::kNoRoom;
    }
    errors_[count_] = &err;
    depths_[count_] = static_cast<std::uint8_t>(depth);
    if (!std::is_constant_evaluated()) {
      std::size_t slot = Hash(err);
      while (Used(slot)) {
        slot = (slot + 1) % kSlots;
      }
      used_[slot / 64] |= std::uint64_t{1} << (slot % 64);
      indices_[slot] = static_cast<std::uint16_t>(count_);
    }
    ++count_;
    return Outcome::kFirst;
  }

  // Whether an error had no room, which ends the search.
  [[nodiscard]] constexpr bool Full() const noexcept { return full_; }

 private:
  static constexpr int kSlotBits = 9;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;  // at most half full
  static_assert(kSlots >= 2 * kMaxErrorsExamined);

  // Where among the errors reached `err` is, or count_ if it is not among them.
  [[nodiscard]] constexpr std::size_t IndexOf(const ErrorValue& err) const noexcept {
    if (std::is_constant_evaluated()) {
      std::size_t index = 0;
      while (index < count_ && errors_[index] != &err) {
        ++index;
      }
      return index;
    }
    for (std::size_t slot = Hash(err); Used(slot); slot = (slot + 1) % kSlots) {
      if (errors_[indices_[slot]] == &err) {
        return indices_[slot];
      }
    }
    return count_;
  }

  [[nodiscard]] constexpr bool Used(std::size_t slot) const noexcept {
    return ((used_[slot / 64] >> (slot % 64)) & 1U) != 0;
  }

  // The top bits of the address times the golden ratio, which spreads addresses that differ in
  // any bit.
  static std::size_t Hash(const ErrorValue& err) noexcept {
    const auto address = static_cast<std::uint64_t>(std::bit_cast<std::uintptr_t>(&err));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15U) >> (64 - kSlotBits));
  }

  std::size_t count_ = 0;
  bool full_ = false;
  std::array<std::uint64_t, kSlots / 64> used_{};  // a bit for each slot
  std::array<std::uint16_t, kSlots> indices_;      // into errors_ and depths_
  std::array<const ErrorValue*, kMaxErrorsExamined> errors_;
  std::array<std::uint8_t, kMaxErrorsExamined> depths_;  // at most kMaxWrapDepth
};

// Asks `question` of what `err`, `depth` wraps below the examined error, wraps, and of what
// those wrap in turn, depth first and in list order, each error at its first visit; returns
// the first error it says yes to, or null. The recursion goes at most kMaxWrapDepth calls deep.
// NOLINTNEXTLINE(misc-no-recursion)
constexpr const ErrorValue* SearchBelow(const ErrorValue& err, std::size_t depth,
                                        const Question& question, Reached& reached) noexcept {
  if (depth == kMaxWrapDepth) {
    return nullptr;
  }
  for (const ErrorRef next : err.Wrapped()) {
    if (!next) {
      continue;
    }
    const Reached::Outcome outcome = reached.Reach(*next, depth + 1);
    if (outcome == Reached::Outcome::kNoRoom) {
      return nullptr;
    }
    if (outcome == Reached::Outcome::kFirst && question.Ask(*next)) {
      return &*next;
    }
    if (outcome != Reached::Outcome::kAgain && next->KindInfo().matches_wrapped != nullptr) {
      const ErrorValue* found = SearchBelow(*next, depth + 1, question, reached);
      if (found != nullptr || reached.Full()) {
        return found;
      }
    }
  }
  return nullptr;
}

// The first error below `err` that `question` says yes to, in the order and within the bounds
// that kMaxWrapDepth and kMaxErrorsExamined describe, or null. `err` itself is not asked.
constexpr const ErrorValue* SearchWrapped(const ErrorValue& err,
                                          const Question& question) noexcept {
  Reached reached{err};
  return SearchBelow(err, 0, question, reached);
}

// The question that Matches() asks of each error it reaches: rules 2 and 3.
class MatchesTarget final : public Question {
 public:
  constexpr explicit MatchesTarget(const ErrorValue& target) noexcept : target_(target) {}
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    return MatchesHere(err, target_);
  }

 private:
  const ErrorValue& target_;
};

constexpr bool MatchesWrapped(const ErrorValue& err, const ErrorValue& target) noexcept {
  return SearchWrapped(err, MatchesTarget{target}) != nullptr;
}

// Whether `err` is of kind Kind.
template <class Kind>
constexpr bool IsOfKind(const ErrorValue& err) noexcept {
  return OneKind(err.KindInfo(), kKindInfo<Kind>);
}

// The question that Find<Kind>() asks of each error it reaches.
template <class Kind>
class OfKind final : public Question {
 public:
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    return IsOfKind<Kind>(err);
  }
};

}  // namespace internal

// Always inlined: in an Is() that asks it about a named sentinel, it comes down to comparing two
// records and a text with that sentinel's.
constexpr bool ErrorValue::Equals(const ErrorValue& other) const noexcept {
  return IsSameKindAs(other) && internal::EqualOfOneKind(*this, other);
}

constexpr bool ErrorValue::IsSameKindAs(const ErrorValue& other) const noexcept {
  return internal::OneKind(*kind_, *other.kind_);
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
  if (MatchesHere(err, target)) {
    return true;
  }
  const auto matches_wrapped = err.KindInfo().matches_wrapped;
  return matches_wrapped != nullptr && matches_wrapped(err, target);
}

}  // namespace internal

// Always inlined, so that what the records decide costs no call.
constexpr bool Matches(ErrorRef err, ErrorRef target) noexcept {
  if (!err || !target) [[unlikely]] {
    return !err && !target;
  }
  // What the records decide is decided inline. Two sentinels of one record are matched by their
  // texts alone: a sentinel's Is() would compare the same texts again, and it wraps nothing. An
  // error that wraps nothing, against one of another kind in its own image, has only its Is().
  const internal::ErrorKindInfo& kind = err->KindInfo();
  const internal::ErrorKindInfo& target_kind = target->KindInfo();
  if (&kind == &target_kind) [[likely]] {
    if (kind.equality == internal::Equality::kByText) {
      return internal::EqualSentinels(*err, *target);
    }
  } else if (kind.image == target_kind.image && kind.matches_wrapped == nullptr) {
    return kind.overrides_is && err->Is(*target);
  }
  return internal::MatchesAnyKind(*err, *target);
}

template <class Kind>
constexpr const Kind* Find(ErrorRef err) noexcept {
  static_assert(std::is_base_of_v<ErrorKind<Kind>, Kind>, "Find<Kind>(): Kind is an error kind");
  if (!err) {
    return nullptr;
  }
  const ErrorValue* found = nullptr;
  if (internal::IsOfKind<Kind>(*err)) {
    found = &*err;
  } else if (err->KindInfo().matches_wrapped != nullptr) {
    found = internal::SearchWrapped(*err, internal::OfKind<Kind>{});
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): it is of kind Kind
  return static_cast<const Kind*>(found);
}

// The sentinels: constants, fixed at build time.
inline constexpr SentinelError ErrId{"Wrong ID"};
inline constexpr SentinelError ErrTest{"Wrong Test"};

}  // namespace sentinel

#endif  // SENTINEL_ERRORS_H_
