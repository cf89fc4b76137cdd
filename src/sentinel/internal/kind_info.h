// internal/kind_info.h: the record that every error kind has, and how two records are told to be
// of one kind. Included by sentinel_errors.h, after the interface it declares; nothing here is
// part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_KIND_INFO_H_
#define SENTINEL_ERRORS_INTERNAL_KIND_INFO_H_

#ifndef SENTINEL_ERRORS_H_
#error "internal/kind_info.h is included by sentinel_errors.h; include that instead"
#endif

namespace sentinel {
inline namespace v1 {
namespace internal {

struct OwnedKindHooks;  // in owner.h

// How two values of one kind are compared as errors.
enum class Equality : unsigned char {
  kNone,        // no operator==: a value is equal to nothing, not even to itself
  kByOperator,  // by the kind's operator==, called through ErrorKindInfo::equal_by_operator
  kByText,      // SentinelError: by text, compared inline; its Is() compares the same texts
  kByIdentity,  // the library's own kinds: a value is equal to itself alone, its copies' value
};

// ErrorKindInfo
//
// The record of one kind: what identifies it, and what matching may ask of its values, held as
// data so that matching can decide without calling the kind where it can. Made by
// ErrorKind<Kind> while compiling; one per kind in each program image.
struct ErrorKindInfo {
  // What matching asks of every record, first, so that it is read from the record's start.
  // The image that holds this record: the address of its kThisImage.
  const char* image;
  Equality equality;
  bool overrides_is;
  // Whether rules 2 and 3 can say yes for a value of the kind to another error than itself: it
  // has equality by value, an Is() or errors it counts as. The kinds that wrap others mostly
  // have none, and matching passes over them asking only whether they are the target itself.
  bool can_match_here;
  // Whether every error that a value of the kind wraps was made before it, and stays the one it
  // wraps: true of the library's own wraps and joins. Errors of such kinds alone cannot lead back
  // to one another, so a search looks for a loop only past an error of another kind. A kind that
  // declares it falsely and makes a loop still gets the right answer from a search that ends:
  // a chain followed without looking back is watched for a loop as it goes, and the search below
  // it keeps every error it reaches; only some errors of the loop are asked more than once.
  bool wraps_only_older;
  // For Equality::kByOperator, the kind's operator== on two of its values; null otherwise.
  bool (*equal_by_operator)(const ErrorValue& lhs, const ErrorValue& rhs) noexcept;
  // For a kind that overrides Wrapped(), rules 2 and 3 at what a value of the kind wraps
  // (MatchesWrapped(), in search.h); null for a kind that wraps nothing, so that a program whose
  // kinds wrap nothing carries no search through wrapped errors.
  bool (*matches_wrapped)(const ErrorValue& err, const ErrorValue& target) noexcept;
  // The errors that the kind declares that it counts as (ErrorKind<Kind, kCountsAs...>).
  std::span<const ErrorValue* const> counts_as;
  // What tells the kind apart from those of other images (see SameKindAcrossImages()): the
  // kind's type information where the image has it, else null; its name where that spelling
  // can belong to no other type, else empty; and its size and alignment.
  const std::type_info* type;
  std::string_view plain_name;
  std::size_t size;
  std::size_t alignment;
  // For the library's own kinds that carry a value or keep their causes, what they tell of
  // themselves to the verbose form and SourceOf(); null for every other kind. Matching never
  // reads it.
  const OwnedKindHooks* owned_hooks;
};

// One object per program image, whose address tells images apart.
SENTINEL_IMAGE_LOCAL inline constexpr char kThisImage = 0;

// The signature the compiler gives this function for Kind, which spells Kind's name. Only GCC's
// spelling is used (see PlainName()); other compilers' are not looked at.
template <class Kind>
constexpr std::string_view Signature() noexcept {
#if defined(__GNUC__) && !defined(__clang__)
  return __PRETTY_FUNCTION__;  // NOLINT(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
#else
  return {};
#endif
}

// Where a type's name stands in Signature(), found from a type whose spelling is known.
SENTINEL_IMAGE_LOCAL inline constexpr std::string_view kKnownName = "double";
inline constexpr std::size_t kNameStart = Signature<double>().find(kKnownName);
inline constexpr std::size_t kAfterName =
    Signature<double>().size() - kNameStart - kKnownName.size();

template <class Kind>
constexpr std::string_view SpelledName() noexcept {
  constexpr std::string_view signature = Signature<Kind>();
  if constexpr (kNameStart == std::string_view::npos) {
    return {};
  } else {
    return signature.substr(kNameStart, signature.size() - kNameStart - kAfterName);
  }
}

// Whether GCC's spelling `name` can belong to one type alone: a qualified name of identifiers,
// which GCC spells with every namespace, inline ones too. That leaves out every template (GCC
// spells a function or a variable as a template argument like a type, and one name for two
// overloads) and every local name: an unnamed namespace, "{anonymous}"; a function's scope,
// "f()::Local"; a lambda or an unnamed class, "<lambda()>" or "<unnamed struct>".
constexpr bool IsPlainName(std::string_view name) noexcept {
  constexpr std::string_view kDigits = "0123456789";
  constexpr std::string_view kNameCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789:";
  return !name.empty() && kDigits.find(name.front()) == std::string_view::npos &&
         name.find_first_not_of(kNameCharacters) == std::string_view::npos;
}

// The name that Kind's record keeps: the one the kind gives itself (kSentinelKindName), or GCC's
// spelling where that is a plain name, else nothing.
template <class Kind>
constexpr std::string_view PlainName() noexcept {
  if constexpr (requires { Kind::kSentinelKindName; }) {
    static_assert(std::is_convertible_v<decltype(Kind::kSentinelKindName), std::string_view>,
                  "sentinel::ErrorKind<Kind>: a kind's kSentinelKindName is its name as a "
                  "std::string_view constant");
    constexpr std::string_view name = Kind::kSentinelKindName;
    static_assert(!name.empty(), "sentinel::ErrorKind<Kind>: a kind's kSentinelKindName is empty");
    return name;
  } else {
    constexpr std::string_view name = SpelledName<Kind>();
    return IsPlainName(name) ? name : std::string_view{};
  }
}

// The kind's type information, where the image is built with it.
template <class Kind>
constexpr const std::type_info* TypeInfo() noexcept {
#if defined(__cpp_rtti) || defined(__GXX_RTTI)
  return &typeid(Kind);
#else
  return nullptr;
#endif
}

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

constexpr bool MatchesWrapped(const ErrorValue& err, const ErrorValue& target) noexcept;

// The errors that a kind declares it counts as, taken from its ErrorKind base.
template <const auto&... kCountsAs>
SENTINEL_IMAGE_LOCAL inline constexpr std::array<const ErrorValue*, sizeof...(kCountsAs)>
    kCountsAsOf{&kCountsAs...};
template <class Kind, const auto&... kCountsAs>
constexpr std::span<const ErrorValue* const> CountsAsOf(
    const ErrorKind<Kind, kCountsAs...>* /*base*/) noexcept {
  return kCountsAsOf<kCountsAs...>;
}

template <class Kind>
constexpr ErrorKindInfo MakeKindInfo() noexcept {
#if defined(SENTINEL_REQUIRE_KIND_IDENTITY)
  // Attach()'s kinds, the only ones with hooks, are named by the value they keep, which may have
  // no name that the library can know: across images they are left to the report.
  static_assert(
      TypeInfo<Kind>() != nullptr || !PlainName<Kind>().empty() ||
          requires { Kind::SentinelOwnedHooks(); },
      "sentinel::ErrorKind<Kind>: this kind has no identity across program images "
      "(no run-time type information, and no name that another image can read); give "
      "it a name: static constexpr std::string_view kSentinelKindName = \"ns::Kind\";");
#endif
  static_assert(std::is_final_v<Kind>,
                "sentinel::ErrorKind<Kind>: declare the kind final, as `class Kind final : public "
                "sentinel::ErrorKind<Kind>`; matching would never ask a subclass's Is() or "
                "operator==");
  ErrorKindInfo info{.image = &kThisImage,
                     .equality = Equality::kNone,
                     .overrides_is = Overrides(&Kind::Is, &ErrorValue::Is),
                     .can_match_here = false,
                     .wraps_only_older = false,
                     .equal_by_operator = nullptr,
                     .matches_wrapped = nullptr,
                     .counts_as = CountsAsOf(static_cast<const Kind*>(nullptr)),
                     .type = TypeInfo<Kind>(),
                     .plain_name = PlainName<Kind>(),
                     .size = sizeof(Kind),
                     .alignment = alignof(Kind),
                     .owned_hooks = nullptr};
  if constexpr (requires { Kind::SentinelOwnedHooks(); }) {
    info.owned_hooks = Kind::SentinelOwnedHooks();
  }
  if constexpr (requires { Kind::kSentinelWrapsOnlyOlder; }) {
    info.wraps_only_older = Kind::kSentinelWrapsOnlyOlder;
  }
  if constexpr (Overrides(&Kind::Wrapped, &ErrorValue::Wrapped)) {
    info.matches_wrapped = &MatchesWrapped;
  }
  if constexpr (std::is_same_v<Kind, SentinelError>) {
    info.equality = Equality::kByText;
  } else if constexpr (requires { Kind::kSentinelEqualByIdentity; }) {
    static_assert(Kind::kSentinelEqualByIdentity && !std::equality_comparable<Kind>);
    info.equality = Equality::kByIdentity;
  } else if constexpr (std::equality_comparable<Kind>) {
    info.equality = Equality::kByOperator;
    info.equal_by_operator = &EqualByOperator<Kind>;
  }
  info.can_match_here =
      (info.equality != Equality::kNone && info.equality != Equality::kByIdentity) ||
      info.overrides_is || !info.counts_as.empty();
  return info;
}

// Made where a Kind is first constructed, when Kind is complete and its operator== can be seen.
// Each image keeps its own.
template <class Kind>
SENTINEL_IMAGE_LOCAL inline constexpr ErrorKindInfo kKindInfo = MakeKindInfo<Kind>();

// Whether records of two different images are of one kind: they agree on size and alignment,
// and their type information says one type that is not local to an image, or, where one image
// has none, both keep one plain name. Defined in the library, out of line: it is asked only of
// records from two images, and matching inlines everything it asks more often. Pure: it changes
// nothing, which lets the compiler keep what it knows of the values around a call.
SENTINEL_INTERNAL_PURE SENTINEL_API bool SameKindAcrossImages(const ErrorKindInfo& lhs,
                                                              const ErrorKindInfo& rhs) noexcept;

// Whether two records are of one kind: the same record, or records of two images of one kind.
constexpr bool OneKind(const ErrorKindInfo& lhs, const ErrorKindInfo& rhs) noexcept {
  return &lhs == &rhs || (lhs.image != rhs.image && SameKindAcrossImages(lhs, rhs));
}

// SentinelError's text, read without a call. Only for an error whose record says it is a
// sentinel.
constexpr std::string_view SentinelText(const ErrorValue& sentinel) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return static_cast<const SentinelError&>(sentinel).Error();
}

SENTINEL_RAW_MEMORY_BEGIN

// Whether two texts of one size are the same bytes. Texts of 4 to 16 bytes, which most
// sentinels' are, are compared as two words each that may overlap, without a call.
template <class Word>
SENTINEL_INTERNAL_ALWAYS_INLINE inline bool SameEnds(const char* lhs, const char* rhs,
                                                     std::size_t size) noexcept {
  const auto word = [](const char* at) {
    Word value = 0;
    std::char_traits<char>::copy(reinterpret_cast<char*>(&value), at, sizeof(Word));  // NOLINT
    return value;
  };
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the `size` bytes
  const char* const lhs_back = lhs + size - sizeof(Word);
  const char* const rhs_back = rhs + size - sizeof(Word);  // NOLINT(*-pointer-arithmetic)
  return ((word(lhs) ^ word(rhs)) | (word(lhs_back) ^ word(rhs_back))) == 0;
}

constexpr bool SameBytes(const char* lhs, const char* rhs, std::size_t size) noexcept {
  if (!ConstantEvaluated() && size >= 4 && size <= 16) {
    return size >= 8 ? SameEnds<std::uint64_t>(lhs, rhs, size)
                     : SameEnds<std::uint32_t>(lhs, rhs, size);
  }
  return std::string_view(lhs, size) == std::string_view(rhs, size);
}

SENTINEL_RAW_MEMORY_END

// Rule 2 for two sentinels: one sentinel, or two with one text.
constexpr bool EqualSentinels(const ErrorValue& lhs, const ErrorValue& rhs) noexcept {
  const std::string_view lhs_text = SentinelText(lhs);
  const std::string_view rhs_text = SentinelText(rhs);
  return &lhs == &rhs || (lhs_text.size() == rhs_text.size() &&
                          SameBytes(lhs_text.data(), rhs_text.data(), lhs_text.size()));
}

// Rule 2 for two values of one kind. Both records are asked whether the values are sentinels:
// they agree, and asking both lets the compiler see that no value of another kind that it knows
// of is ever read as a sentinel. Always inlined, as Equals() is, so that an Is() that compares
// its target with a named sentinel compares a record and a text inline.
SENTINEL_INTERNAL_ALWAYS_INLINE constexpr bool EqualOfOneKind(const ErrorValue& lhs,
                                                              const ErrorValue& rhs) noexcept {
  const ErrorKindInfo& kind = lhs.KindInfo();
  if (kind.equality == Equality::kByText) {
    return rhs.KindInfo().equality == Equality::kByText && EqualSentinels(lhs, rhs);
  }
  if (kind.equality == Equality::kByIdentity) {
    return &lhs == &rhs;
  }
  return kind.equality == Equality::kByOperator &&
         (&lhs == &rhs || kind.equal_by_operator(lhs, rhs));
}

// Rule 2 for an error that is the target itself, which every kind with an equality equals: the
// one test that rule 2 makes of a kind whose values are equal to themselves alone.
constexpr bool IsTheTarget(const ErrorValue& err, const ErrorValue& target) noexcept {
  return &err == &target && err.KindInfo().equality != Equality::kNone;
}

// Rule 2 for two values whose records are of two images: of one kind, and equal. Out of line, in
// sentinel_errors.cpp, as SameKindAcrossImages() is.
SENTINEL_INTERNAL_PURE SENTINEL_API bool EqualAcrossImages(const ErrorValue& lhs,
                                                           const ErrorValue& rhs) noexcept;

// Rule 3 for a kind that declares errors it counts as: whether `target` is one of them, or the
// kind's Is() says so. Kept out of line: most kinds declare none, and matching inlines what it
// asks of them.
SENTINEL_INTERNAL_NOINLINE constexpr bool CountsAsOrIs(const ErrorValue& err,
                                                       const ErrorValue& target) noexcept {
  const ErrorKindInfo& kind = err.KindInfo();
  // A loop, not std::ranges::any_of: <algorithm> would add about half again to the compile time
  // of every file that includes the library.
  for (const ErrorValue* counted_as : kind.counts_as) {  // NOLINT(readability-use-anyofallof)
    if (counted_as == &target || target.Equals(*counted_as)) {  // most often, the one named
      return true;
    }
  }
  return kind.overrides_is && err.Is(target);
}

// Rule 3 of Matches(): whether the kind of `err` counts as `target`, or its Is() says so.
// Always inlined, and each way ends in a call that is the last thing done: Matches() asks it
// where the records leave nothing else to ask, and then needs no frame of its own.
SENTINEL_INTERNAL_ALWAYS_INLINE constexpr bool MatchesByRule3(const ErrorValue& err,
                                                              const ErrorValue& target) noexcept {
  const ErrorKindInfo& kind = err.KindInfo();
  if (!kind.counts_as.empty()) [[unlikely]] {
    return CountsAsOrIs(err, target);
  }
  return kind.overrides_is && err.Is(target);
}

// Whether `err` is of kind Kind.
template <class Kind>
constexpr bool IsOfKind(const ErrorValue& err) noexcept {
  return OneKind(err.KindInfo(), kKindInfo<Kind>);
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_KIND_INFO_H_
