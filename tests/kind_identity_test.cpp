// What makes two errors one kind: one record within a program image, and, across images, what
// two records hold. (Errors really made in other images are tested in images/.)

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "same_named_kind.h"
#include "sentinel/owned_errors.h"
#include "sentinel/sentinel_errors.h"
#include "sentinel/system_errors.h"
#include "test_kinds.h"

// A kind at namespace scope whose bare name a class inside a function below shares. Equal to
// every error of its kind, so that taking the two kinds as one would show at once.
class SameBareName final : public sentinel::ErrorKind<SameBareName> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "bare"; }
  [[nodiscard]] friend constexpr bool operator==(const SameBareName& /*lhs*/,
                                                 const SameBareName& /*rhs*/) noexcept {
    return true;
  }
};

// Types whose type information says whether they are local to an image, which a record of
// another image cannot be of: outside the unnamed namespace below, so that only what each says
// of itself makes it local.
namespace identity_test {
struct NamespaceScope {};
template <int N>
struct Numbered {};
template <const int* P>
struct NamesAVariable {};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): internal linkage is tested
static int internal_in_a_namespace = 0;
}  // namespace identity_test
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): internal linkage is tested
static int internal_at_global_scope = 0;

namespace {

using identity_test::NamesAVariable;
using identity_test::NamespaceScope;
using identity_test::Numbered;
using sentinel::internal::ErrorKindInfo;

using sentinel::internal::IsPlainName;
using namespace std::string_view_literals;

// Which of GCC's spellings can belong to one type alone.
static_assert(IsPlainName("Kind"));
static_assert(IsPlainName("sentinel::SentinelError"));
static_assert(IsPlainName("store::v1::NotFound"));  // GCC spells inline namespaces
static_assert(IsPlainName("_ns::Kind2"));
static_assert(!IsPlainName(""));
static_assert(!IsPlainName("2Kind"));
static_assert(!IsPlainName("ns::Wrap<int>"));  // any template
static_assert(!IsPlainName("app::CallFailed<app::parse>"));
static_assert(!IsPlainName("{anonymous}::Kind"));  // unnamed namespace
static_assert(!IsPlainName("ns::f()::Local"));     // inside a function
static_assert(!IsPlainName("ns::Wrap<main()::<lambda()> >"));
static_assert(!IsPlainName("<unnamed struct>"));

// What the records keep. SentinelError has its name under every compiler; other kinds have
// GCC's spelling where it is plain, and nothing under other compilers.
constexpr bool kSpelledByGcc = sentinel::internal::kNameStart != std::string_view::npos;
static_assert(sentinel::ErrId.KindInfo().plain_name == "sentinel::v1::SentinelError"sv);
static_assert(test_kinds::PlainError{""}.KindInfo().plain_name ==
              (kSpelledByGcc ? "test_kinds::PlainError"sv : ""sv));
static_assert(kSameNamed.KindInfo().plain_name.empty());

// The library's own kinds name themselves, so that each is one kind across images in every build,
// with type information or without it, by any compiler. Their names are GCC's spellings, which
// the records of images built by GCC kept before the kinds named themselves.
template <class Kind>
constexpr bool NamedAsGccSpellsIt(std::string_view name) {
  return sentinel::internal::kKindInfo<Kind>.plain_name == name &&
         (!kSpelledByGcc || sentinel::internal::SpelledName<Kind>() == name);
}
static_assert(NamedAsGccSpellsIt<sentinel::SentinelError>("sentinel::v1::SentinelError"));
static_assert(NamedAsGccSpellsIt<sentinel::CodeError>("sentinel::v1::CodeError"));
static_assert(NamedAsGccSpellsIt<sentinel::Condition>("sentinel::v1::Condition"));
static_assert(NamedAsGccSpellsIt<sentinel::ExceptionError>("sentinel::v1::ExceptionError"));

// A kind of the user's that names itself keeps that name, even where no spelling would do.
template <int N>
class NamedTemplate final : public sentinel::ErrorKind<NamedTemplate<N>> {
 public:
  static constexpr std::string_view kSentinelKindName = "identity_test::NamedTemplate<1>";
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "named"; }
};
static_assert(NamedTemplate<1>{}.KindInfo().plain_name == "identity_test::NamedTemplate<1>"sv);
static_assert(sentinel::ErrId.KindInfo().size == sizeof(sentinel::SentinelError));
static_assert(test_kinds::Coded{1}.KindInfo().alignment == alignof(test_kinds::Coded));

TEST(KindIdentityTest, OneKindOneRecordWithinAnImage) {
  const sentinel::SentinelError made{"made here"};
  const test_kinds::PlainError plain{"Wrong ID"};

  EXPECT_EQ(&made.KindInfo(), &sentinel::ErrId.KindInfo());
  EXPECT_TRUE(made.IsSameKindAs(sentinel::ErrTest));
  EXPECT_NE(&plain.KindInfo(), &sentinel::ErrId.KindInfo());
  EXPECT_FALSE(plain.IsSameKindAs(sentinel::ErrId));
  EXPECT_FALSE(sentinel::ErrId.IsSameKindAs(plain));
#if defined(__cpp_rtti) || defined(__GXX_RTTI)
  EXPECT_EQ(sentinel::ErrId.KindInfo().type, &typeid(sentinel::SentinelError));
#else
  EXPECT_EQ(sentinel::ErrId.KindInfo().type, nullptr);
#endif
}

TEST(KindIdentityTest, SameNamedKindsOfUnnamedNamespacesInTwoFilesAreTwoKinds) {
  const sentinel::ErrorValue& other = test_kinds::SameNamedOfAnotherFile();

  EXPECT_TRUE(kSameNamed.Equals(kSameNamed));
  EXPECT_FALSE(kSameNamed.IsSameKindAs(other));
  EXPECT_FALSE(kSameNamed.Equals(other));
  EXPECT_FALSE(sentinel::Matches(kSameNamed, other));
  EXPECT_FALSE(sentinel::Matches(other, kSameNamed));
}

TEST(KindIdentityTest, AClassInsideAFunctionIsAKindOfItsOwn) {
  class SameBareName final : public sentinel::ErrorKind<SameBareName> {
   public:
    [[nodiscard]] std::string_view Error() const noexcept override { return "bare"; }
    [[nodiscard]] bool operator==(const SameBareName& /*other*/) const noexcept { return true; }
  };
  const SameBareName local;
  const ::SameBareName outer;

  EXPECT_FALSE(local.IsSameKindAs(outer));
  EXPECT_FALSE(local.Equals(outer));
  EXPECT_FALSE(sentinel::Matches(local, outer));
  EXPECT_FALSE(sentinel::Matches(outer, local));
  EXPECT_TRUE(sentinel::Matches(local, SameBareName{}));
}

TEST(KindIdentityTest, ACopyPointsToTheRecordOfTheImageThatMadeIt) {
  const test_kinds::Coded original{7};
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is under test
  const test_kinds::Coded copy = original;
  test_kinds::Coded assigned{8};
  assigned = original;

  EXPECT_EQ(&copy.KindInfo(), &sentinel::internal::kKindInfo<test_kinds::Coded>);
  EXPECT_EQ(&assigned.KindInfo(), &sentinel::internal::kKindInfo<test_kinds::Coded>);
  EXPECT_EQ(assigned.Code(), 7);
}

// Records of two images, made by hand from `base`: only what each case names differs.
struct ImageCase {
  const char* name = "";
  ErrorKindInfo lhs{};
  ErrorKindInfo rhs{};
  bool one_kind = false;
  bool reported = false;  // as a comparison that the records cannot decide
};

// How many comparisons were reported as undecided.
int reports = 0;
void CountReport(std::string_view /*report*/) noexcept { ++reports; }

// A record of the image `image` whose type information and plain name are as given.
ErrorKindInfo Record(const char& image, const std::type_info* type, std::string_view plain_name,
                     std::size_t size = 16) {
  ErrorKindInfo record = sentinel::internal::kKindInfo<test_kinds::Coded>;
  record.image = &image;
  record.type = type;
  record.plain_name = plain_name;
  record.size = size;
  return record;
}

// How GCC spells std::ranges::less: libc++ declares it in an inline namespace of its own, which
// the spelling names, as the mangled name does.
#if defined(_LIBCPP_ABI_NAMESPACE)
// NOLINTBEGIN(cppcoreguidelines-macro-usage): only the preprocessor spells a macro's value
#define IDENTITY_TEST_STRING(name) #name
#define IDENTITY_TEST_SPELLED(name) IDENTITY_TEST_STRING(name)
// NOLINTEND(cppcoreguidelines-macro-usage)
constexpr std::string_view kRangesLess =
    "std::" IDENTITY_TEST_SPELLED(_LIBCPP_ABI_NAMESPACE) "::ranges::less";
#else
constexpr std::string_view kRangesLess = "std::ranges::less";
#endif

TEST(KindIdentityTest, RecordsOfTwoImagesAreOneKindByWhatTheyHold) {
  static constexpr char kOtherImage = 0;
  const char& here = sentinel::internal::kThisImage;
  struct Local {};
  // With RTTI off, the cases that need type information have none to compare, and the records
  // fall back to their names; their expectations below say so.
#if defined(__cpp_rtti) || defined(__GXX_RTTI)
  constexpr bool kWithTypes = true;
  const std::type_info* const kNamespaceScope = &typeid(NamespaceScope);
  const std::type_info* const kNumbered1 = &typeid(Numbered<1>);
  const std::type_info* const kNumbered2 = &typeid(Numbered<2>);
  const std::type_info* const kUnnamed = &typeid(kSameNamed);
  const std::type_info* const kLocal = &typeid(Local);
  const std::type_info* const kInternal = &typeid(NamesAVariable<&internal_at_global_scope>);
  const std::type_info* const kInternalInANamespace =
      &typeid(NamesAVariable<&identity_test::internal_in_a_namespace>);
  const std::type_info* const kBare = &typeid(SameBareName);
  const std::type_info* const kInStd = &typeid(std::runtime_error);
  const std::type_info* const kNestedInStd = &typeid(std::ranges::less);
#else
  constexpr bool kWithTypes = false;
  const std::type_info* const kNamespaceScope = nullptr;
  const std::type_info* const kNumbered1 = nullptr;
  const std::type_info* const kNumbered2 = nullptr;
  const std::type_info* const kUnnamed = nullptr;
  const std::type_info* const kLocal = nullptr;
  const std::type_info* const kInternal = nullptr;
  const std::type_info* const kInternalInANamespace = nullptr;
  const std::type_info* const kBare = nullptr;
  const std::type_info* const kInStd = nullptr;
  const std::type_info* const kNestedInStd = nullptr;
#endif
  // Without type information, what a type would have decided is left to records with nothing
  // that tells their kind, and is reported.
  constexpr bool kUndecided = !kWithTypes;
  static_cast<void>(Local{});
  static_cast<void>(NamesAVariable<&internal_at_global_scope>{});
  static_cast<void>(NamesAVariable<&identity_test::internal_in_a_namespace>{});

  const auto cases = std::to_array<ImageCase>({
      {"one type", Record(here, kNamespaceScope, ""), Record(kOtherImage, kNamespaceScope, ""),
       kWithTypes, kUndecided},
      {"two types, one plain name: the types decide", Record(here, kNumbered1, "n::K"),
       Record(kOtherImage, kNumbered2, "n::K"), !kWithTypes},
      {"one type, two sizes", Record(here, kNamespaceScope, "", 16),
       Record(kOtherImage, kNamespaceScope, "", 24), false},
      {"one plain name, two sizes", Record(here, nullptr, "n::K", 16),
       Record(kOtherImage, nullptr, "n::K", 24), false},
      {"an unnamed namespace", Record(here, kUnnamed, ""), Record(kOtherImage, kUnnamed, ""), false,
       kUndecided},
      {"a class inside a function", Record(here, kLocal, ""), Record(kOtherImage, kLocal, ""),
       false, kUndecided},
      {"an argument of internal linkage", Record(here, kInternal, ""),
       Record(kOtherImage, kInternal, ""), false, kUndecided},
      {"an argument of internal linkage in a namespace", Record(here, kInternalInANamespace, ""),
       Record(kOtherImage, kInternalInANamespace, ""), false, kUndecided},
      {"no type information on one side, one plain name", Record(here, kNumbered1, "n::K"),
       Record(kOtherImage, nullptr, "n::K"), true},
      {"no type information, two plain names", Record(here, nullptr, "n::K"),
       Record(kOtherImage, nullptr, "n::L"), false},
      {"no type information, no names", Record(here, nullptr, ""), Record(kOtherImage, nullptr, ""),
       false, true},
      {"a type on one side, another's name on the other", Record(here, kNumbered1, ""),
       Record(kOtherImage, nullptr, "n::K"), false, kUndecided},
      {"a type on one side, its name as GCC spells it on the other",
       Record(here, kNamespaceScope, ""),
       Record(kOtherImage, nullptr, "identity_test::NamespaceScope"), kWithTypes, kUndecided},
      {"a type at namespace scope, its name", Record(here, kBare, ""),
       Record(kOtherImage, nullptr, "SameBareName"), kWithTypes, kUndecided},
      {"a type in std, its name", Record(here, kInStd, ""),
       Record(kOtherImage, nullptr, "std::runtime_error"), kWithTypes, kUndecided},
      {"a type in a namespace of std, its name", Record(here, kNestedInStd, ""),
       Record(kOtherImage, nullptr, kRangesLess), kWithTypes, kUndecided},
      {"a type, a name that begins with its name", Record(here, kNamespaceScope, ""),
       Record(kOtherImage, nullptr, "identity_test::NamespaceScope::Inner"), false, kUndecided},
      {"a type, a name that its name begins with", Record(here, kNamespaceScope, ""),
       Record(kOtherImage, nullptr, "identity_test::Namespace"), false, kUndecided},
      {"a type, its name with a single colon after it", Record(here, kNamespaceScope, ""),
       Record(kOtherImage, nullptr, "identity_test::NamespaceScope:"), false, kUndecided},
      {"a type, its name with an empty component", Record(here, kNamespaceScope, ""),
       Record(kOtherImage, nullptr, "identity_test::::NamespaceScope"), false, kUndecided},
      {"a type, its name with a single colon in it", Record(here, kNamespaceScope, ""),
       Record(kOtherImage, nullptr, "identity_test:NamespaceScope"), false, kUndecided},
      {"no type and no name, against the library's own kind", Record(here, nullptr, ""),
       Record(kOtherImage, nullptr, "sentinel::v1::SentinelError"), false},
      {"no type and no name, against a kind local to its image", Record(here, nullptr, ""),
       Record(kOtherImage, kLocal, ""), false, kUndecided},
  });
  const sentinel::UnidentifiedKindHandler before =
      sentinel::SetUnidentifiedKindHandler(&CountReport);
  for (const ImageCase& c : cases) {
    reports = 0;
    EXPECT_EQ(sentinel::internal::OneKind(c.lhs, c.rhs), c.one_kind) << c.name;
    EXPECT_EQ(sentinel::internal::OneKind(c.rhs, c.lhs), c.one_kind) << c.name << ", reversed";
    EXPECT_EQ(reports, c.reported ? 2 : 0) << c.name;
  }
  sentinel::SetUnidentifiedKindHandler(before);
}

}  // namespace
