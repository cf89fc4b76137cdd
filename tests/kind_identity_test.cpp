// What makes two errors one kind: one record within a program image, and one unique name across
// images. (Errors from other images are tested in images/.)

#include <gtest/gtest.h>

#include <string_view>

#include "same_named_kind.h"
#include "sentinel_errors.h"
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

namespace {

using sentinel::internal::SpellsOneType;
using namespace std::string_view_literals;

// How compilers spell types, and which spellings can belong to one type only.
static_assert(SpellsOneType("Kind"));
static_assert(SpellsOneType("sentinel::SentinelError"));
static_assert(SpellsOneType("ns::Wrap<ns::Kind, int>"));
static_assert(SpellsOneType("ns::Wrap<std::basic_string_view<char> >"));
static_assert(SpellsOneType("ns::Wrap<const ns::Kind*, unsigned int&>"));
static_assert(!SpellsOneType(""));
static_assert(!SpellsOneType("{anonymous}::Kind"));            // unnamed namespace, GCC
static_assert(!SpellsOneType("(anonymous namespace)::Kind"));  // unnamed namespace, Clang
static_assert(!SpellsOneType("ns::{anonymous}::Kind"));
static_assert(!SpellsOneType("ns::f()::Local"));                 // inside a function, GCC
static_assert(!SpellsOneType("ns::Wrap<main()::<lambda()> >"));  // a lambda, GCC
static_assert(!SpellsOneType("ns::Wrap<(lambda at a.cpp:3:9)>"));
static_assert(!SpellsOneType("ns::Wrap<<unnamed struct> >"));  // an unnamed class, GCC
static_assert(!SpellsOneType("ns::Wrap<(unnamed struct at a.cpp:3:1)>"));
static_assert(!SpellsOneType("ns::Code<1>"));  // GCC spells Code<1u> alike
static_assert(!SpellsOneType("ns::Code<1U>"));
static_assert(!SpellsOneType("ns::Code<-1>"));
static_assert(!SpellsOneType("ns::Code<'a'>"));
static_assert(!SpellsOneType("ns::Point<ns::P{1, 2}>"));
static_assert(!SpellsOneType("ns::Call<void(int)>"));

// What the records of the kinds here keep as their names.
static_assert(sentinel::ErrId.KindInfo().unique_name == "sentinel::SentinelError"sv);
static_assert(test_kinds::PlainError{""}.KindInfo().unique_name == "test_kinds::PlainError"sv);
static_assert(kSameNamed.KindInfo().unique_name.empty());

TEST(KindIdentityTest, OneKindOneRecordWithinAnImage) {
  const sentinel::SentinelError made{"made here"};
  const test_kinds::PlainError plain{"Wrong ID"};

  EXPECT_EQ(&made.KindInfo(), &sentinel::ErrId.KindInfo());
  EXPECT_TRUE(made.IsSameKindAs(sentinel::ErrTest));
  EXPECT_NE(&plain.KindInfo(), &sentinel::ErrId.KindInfo());
  EXPECT_FALSE(plain.IsSameKindAs(sentinel::ErrId));
  EXPECT_FALSE(sentinel::ErrId.IsSameKindAs(plain));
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
  // Clang spells this class "SameBareName", as it spells the class at namespace scope.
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

}  // namespace
