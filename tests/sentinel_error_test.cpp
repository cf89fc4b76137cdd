#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sentinel_errors.h"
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
