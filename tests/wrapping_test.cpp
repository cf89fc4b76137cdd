#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using sentinel::ErrTest;
using sentinel::Matches;
using sentinel::SentinelError;
using test_kinds::Chain;
using test_kinds::PlainError;
using test_kinds::VerdictError;
using test_kinds::WrappingError;

// Following wrapped errors works in constant expressions too, and only kinds that wrap say so.
constexpr std::array<ErrorRef, 1> kCause{ErrId};
constexpr WrappingError kWrapsErrId{"wraps ErrId", kCause};
static_assert(Matches(kWrapsErrId, ErrId));
static_assert(!Matches(kWrapsErrId, ErrTest));
static_assert(!Matches(ErrId, kWrapsErrId));
static_assert(kWrapsErrId.KindInfo().matches_wrapped == &sentinel::internal::MatchesWrapped);
static_assert(ErrId.KindInfo().matches_wrapped == nullptr);

TEST(WrappingTest, FollowsWrappedErrors) {
  const std::string run_time_text = std::string("Wrong") + " ID";
  const SentinelError made_at_run_time{run_time_text};
  const VerdictError says_yes{"unrelated", true};
  const VerdictError says_no{"Wrong Test", false};
  const PlainError plain_wrong_id{"Wrong ID"};

  const std::array<ErrorRef, 1> to_err_id{ErrId};
  const std::array<ErrorRef, 1> to_made{made_at_run_time};
  const std::array<ErrorRef, 1> to_says_yes{says_yes};
  const std::array<ErrorRef, 1> to_says_no{says_no};
  const std::array<ErrorRef, 1> to_plain{plain_wrong_id};
  const std::array<ErrorRef, 2> empty_then_err_id{ErrorRef{}, ErrId};
  const std::array<ErrorRef, 1> only_empty{ErrorRef{}};

  const WrappingError wraps_err_id{"wraps ErrId", to_err_id};
  const std::array<ErrorRef, 1> to_wraps_err_id{wraps_err_id};
  const WrappingError two_levels{"two levels", to_wraps_err_id};
  const WrappingError wraps_made{"wraps a copy of ErrId", to_made};
  const WrappingError wraps_says_yes{"wraps a yes", to_says_yes};
  const WrappingError wraps_says_no{"wraps a no", to_says_no};
  const WrappingError wraps_plain{"wraps another kind", to_plain};
  const WrappingError skips_empty{"skips an empty handle", empty_then_err_id};
  const WrappingError wraps_empty{"wraps an empty handle", only_empty};

  const auto cases = std::to_array<test_kinds::MatchCase>({
      {"one level down", wraps_err_id, ErrId, true},
      {"two levels down", two_levels, ErrId, true},
      {"equal by value, not the same object", wraps_made, ErrId, true},
      {"a wrapped error's own Is says yes", wraps_says_yes, ErrTest, true},
      {"a wrapped error's own Is says no", wraps_says_no, ErrTest, false},
      {"a wrapped error of another kind has no Is", wraps_plain, ErrId, false},
      {"an empty handle in the list is skipped", skips_empty, ErrId, true},
      {"a list of only an empty handle", wraps_empty, ErrId, false},
      {"no wrapped error matches", two_levels, ErrTest, false},
      {"the target's wrapped errors are not followed", ErrId, wraps_err_id, false},
      {"an empty target still matches only an empty error", wraps_empty, {}, false},
  });
  for (const test_kinds::MatchCase& c : cases) {
    EXPECT_EQ(Matches(c.err, c.target), c.expected) << c.name;
  }
}

TEST(WrappingTest, SearchesNearestFirstInListOrderAndStopsAtTheFirstMatch) {
  std::string visits;
  const std::array<ErrorRef, 0> none{};
  const WrappingError a1{"a1", none, &visits};
  const WrappingError a2{"a2", none, &visits};
  const std::array<ErrorRef, 2> a_list{a1, a2};
  const WrappingError a{"a", a_list, &visits};
  const WrappingError b2{"b2", none, &visits};
  const std::array<ErrorRef, 2> b_list{ErrTest, b2};
  const WrappingError b{"b", b_list, &visits};
  const std::array<ErrorRef, 2> root_list{a, b};
  const WrappingError root{"root", root_list, &visits};

  // Level by level: root; a and b; then what a wraps, then what b wraps, where ErrTest is first
  // and b2 is never reached.
  EXPECT_TRUE(Matches(root, ErrTest));
  EXPECT_EQ(visits, "root a b a1 a2 ");

  visits.clear();
  EXPECT_FALSE(Matches(root, ErrId));
  EXPECT_EQ(visits, "root a b a1 a2 b2 ");
}

// `levels` errors that each wrap the next one twice, so that the last is reached by 2^(levels-1)
// ways, and wraps `after`. Each error's Is() writes "n " to `visits`.
class DoubledChain {
 public:
  DoubledChain(std::size_t levels, ErrorRef after, std::string& visits) : links_(levels) {
    nodes_.reserve(levels);  // no reallocation: each link refers to the next node
    for (std::size_t i = 0; i < levels; ++i) {
      nodes_.emplace_back("n", links_[i], &visits);
    }
    for (std::size_t i = 0; i + 1 < levels; ++i) {
      links_[i] = {nodes_[i + 1], nodes_[i + 1]};
    }
    links_.back()[0] = after;
  }

  [[nodiscard]] const WrappingError& Top() const { return nodes_.front(); }

 private:
  std::vector<std::array<ErrorRef, 3>> links_;
  std::vector<WrappingError> nodes_;
};

// How many errors' Is() wrote to `visits`.
std::size_t Examined(const std::string& visits) {
  return static_cast<std::size_t>(std::count(visits.begin(), visits.end(), ' '));
}

TEST(WrappingTest, LoopsAndSharedErrorsAreExaminedOnce) {
  std::string visits;
  std::array<ErrorRef, 1> to_self{};
  const WrappingError self_loop{"x", to_self, &visits};
  to_self[0] = self_loop;
  EXPECT_FALSE(Matches(self_loop, ErrId));
  EXPECT_EQ(visits, "x ");

  std::array<ErrorRef, 1> to_second{};
  std::array<ErrorRef, 1> to_first{};
  const WrappingError first{"first", to_second};
  const WrappingError second{"second", to_first};
  to_second[0] = second;
  to_first[0] = first;
  EXPECT_FALSE(Matches(first, ErrId));

  // A loop ahead of the match in the list.
  std::array<ErrorRef, 2> self_then_err_id{};
  const WrappingError loop_before_match{"loop", self_then_err_id};
  self_then_err_id = {loop_before_match, ErrId};
  EXPECT_TRUE(Matches(loop_before_match, ErrId));

  // y wraps itself twice, which makes 2^32 ways down from it, and ErrId comes after it.
  visits.clear();
  std::array<ErrorRef, 2> y_twice{};
  const WrappingError y{"y", y_twice, &visits};
  y_twice = {y, y};
  const std::array<ErrorRef, 2> y_then_err_id{y, ErrId};
  const WrappingError top{"top", y_then_err_id, &visits};
  EXPECT_TRUE(Matches(top, ErrId));
  EXPECT_EQ(visits, "top y ");

  // Eight errors that each wrap the next twice, and ErrId below the last of them.
  visits.clear();
  const DoubledChain eight(8, ErrId, visits);
  EXPECT_TRUE(Matches(eight.Top(), ErrId));
  EXPECT_EQ(Examined(visits), 8U);

  // Forty of them: 2^39 ways to the last, and each of the forty is examined once.
  visits.clear();
  const DoubledChain forty(40, {}, visits);
  EXPECT_FALSE(Matches(forty.Top(), ErrId));
  EXPECT_EQ(Examined(visits), 40U);
}

// Matching follows wraps to any depth, without recursion.
TEST(WrappingTest, AnErrorAtAnyDepthIsReached) {
  for (const std::size_t depth :
       {std::size_t{32}, std::size_t{33}, std::size_t{10'000}, std::size_t{100'000}}) {
    const Chain chain(depth, ErrId);
    EXPECT_TRUE(Matches(chain.Top(), ErrId)) << depth;
    EXPECT_FALSE(Matches(chain.Top(), ErrTest)) << depth;
    EXPECT_EQ(sentinel::Find<SentinelError>(chain.Top()), &ErrId) << depth;
  }
}

// A kind that wraps a list it is given and counts how often the list is asked for.
class CountsWalks final : public sentinel::ErrorKind<CountsWalks> {
 public:
  CountsWalks(std::span<const ErrorRef> wrapped, int& walks) noexcept
      : wrapped_(wrapped), walks_(&walks) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "counts walks"; }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override {
    ++*walks_;
    return wrapped_;
  }

 private:
  std::span<const ErrorRef> wrapped_;
  int* walks_;
};

TEST(WrappingTest, EachListIsWalkedOnceThroughTheFewestWraps) {
  // A ladder: rungs that each wrap the next, the last wrapping ErrId, and a root that wraps
  // every rung. Down the rungs the last is 32 wraps away; straight from the root it is one.
  constexpr std::size_t kRungs = 32;
  int walks = 0;
  std::vector<std::array<ErrorRef, 1>> rung_lists(kRungs);
  std::vector<CountsWalks> rungs;
  rungs.reserve(kRungs);  // no reallocation: the lists refer to the rungs
  for (std::size_t i = 0; i < kRungs; ++i) {
    rungs.emplace_back(rung_lists[i], walks);
  }
  for (std::size_t i = 0; i + 1 < kRungs; ++i) {
    rung_lists[i][0] = rungs[i + 1];
  }
  rung_lists.back()[0] = ErrId;
  const std::vector<ErrorRef> every_rung(rungs.begin(), rungs.end());
  const CountsWalks root{every_rung, walks};

  walks = 0;
  EXPECT_TRUE(Matches(root, ErrId));
  EXPECT_EQ(walks, static_cast<int>(kRungs + 1)) << "the root's list and each rung's, once";
  walks = 0;
  EXPECT_FALSE(Matches(root, ErrTest));
  EXPECT_EQ(walks, static_cast<int>(kRungs + 1)) << "the root's list and each rung's, once";
}

// However many errors an error reaches, each can match, and each is examined once: a hundred
// thousand straight below one, far more than a search keeps in place.
constexpr std::size_t kWide = 100'000;

TEST(WrappingTest, AnyNumberOfErrorsCanMatch) {
  std::vector<test_kinds::Coded> leaves;
  leaves.reserve(kWide);
  for (std::size_t i = 0; i < kWide; ++i) {
    leaves.emplace_back(static_cast<int>(i));
  }
  const std::vector<ErrorRef> list(leaves.begin(), leaves.end());
  std::string visits;
  const WrappingError root{"root", list, &visits};
  for (std::size_t i = 0; i < kWide; i += i < 300 ? 1 : 997) {
    EXPECT_TRUE(Matches(root, test_kinds::Coded{static_cast<int>(i)})) << i;
  }
  EXPECT_TRUE(Matches(root, test_kinds::Coded{static_cast<int>(kWide - 1)}));
  EXPECT_FALSE(Matches(root, test_kinds::Coded{-1}));
  EXPECT_EQ(sentinel::Find<test_kinds::Coded>(root), &leaves.front());
}

TEST(WrappingTest, AnyNumberOfErrorsIsExaminedOnceEach) {
  // Every one of them examined once, the root first, when none matches.
  std::string visits;
  std::vector<WrappingError> noting;
  noting.reserve(kWide);
  const std::array<ErrorRef, 0> none{};
  for (std::size_t i = 0; i < kWide; ++i) {
    noting.emplace_back("leaf", none, &visits);
  }
  std::vector<ErrorRef> noting_list(noting.begin(), noting.end());
  noting_list.insert(noting_list.end(), noting.begin(), noting.end());  // each twice
  const WrappingError noting_root{"root", noting_list, &visits};
  visits.clear();
  EXPECT_FALSE(Matches(noting_root, ErrId));
  EXPECT_EQ(Examined(visits), kWide + 1);
}

}  // namespace
