#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrTest;
using sentinel::Matches;
using sentinel::SentinelError;
using namespace std::string_view_literals;

// The sentinels and matching them are constant expressions.
static_assert(ErrId.Error() == "Wrong ID"sv);
static_assert(ErrTest.Error() == "Wrong Test"sv);
constexpr SentinelError kWrongId{"Wrong ID"};
constexpr test_kinds::PlainError kPlainWrongId{"Wrong ID"};
static_assert(ErrId == kWrongId);
static_assert(ErrId != ErrTest);
static_assert(ErrId.Equals(kWrongId));
static_assert(!ErrId.Equals(kPlainWrongId));
static_assert(ErrId.Is(kPlainWrongId));
static_assert(Matches(ErrId, ErrId) && Matches(ErrTest, ErrTest));
static_assert(!Matches(ErrId, ErrTest) && !Matches(ErrTest, ErrId));
static_assert(Matches(kWrongId, ErrId) && Matches(ErrId, kWrongId));
static_assert(Matches(ErrId, kPlainWrongId) && !Matches(kPlainWrongId, ErrId));

TEST(SentinelErrorTest, ErrorGivesTheTextUnchanged) {
  EXPECT_EQ(ErrId.Error(), "Wrong ID");
  EXPECT_EQ(ErrId.Error().size(), 8U);
  EXPECT_EQ(ErrTest.Error(), "Wrong Test");
  EXPECT_EQ(ErrTest.Error().size(), 10U);
  EXPECT_EQ(SentinelError{" wrong\tid\n"}.Error(), " wrong\tid\n");
}

// A string literal keeps every byte, NULs included; a buffer gives what it holds up to its first
// NUL, and never more than its size.
static_assert(SentinelError{"a\0b"}.Error() == std::string_view("a\0b", 3));
static_assert(SentinelError{""}.Error().empty());

TEST(SentinelErrorTest, TextOfALiteralOrABuffer) {
  EXPECT_EQ(SentinelError{"Wrong ID\0"}.Error(), std::string_view("Wrong ID\0", 9));
  EXPECT_FALSE(Matches(SentinelError{"Wrong ID\0"}, ErrId));

  // NOLINTBEGIN(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays): buffers under test
  char holds_a_string[16] = "Wrong ID";
  char unterminated[3] = {'a', 'b', 'c'};
  // NOLINTEND(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  EXPECT_EQ(SentinelError{holds_a_string}.Error(), "Wrong ID");
  EXPECT_TRUE(Matches(SentinelError{holds_a_string}, ErrId));
  EXPECT_EQ(SentinelError{unterminated}.Error(), "abc");
}

TEST(SentinelErrorTest, IdentityIsTheTextAlone) {
  std::string text = "Wrong";
  text += " ID";
  const SentinelError made_at_run_time{text};
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is under test
  const SentinelError copy = made_at_run_time;

  EXPECT_EQ(made_at_run_time, ErrId);
  EXPECT_EQ(copy, ErrId);
  EXPECT_EQ(copy.Error(), "Wrong ID");
  EXPECT_NE(made_at_run_time, ErrTest);
  EXPECT_EQ(&made_at_run_time.KindInfo(), &ErrId.KindInfo());
  EXPECT_NE(&ErrId.KindInfo(), &test_kinds::PlainError{"Wrong ID"}.KindInfo());
}

}  // namespace
