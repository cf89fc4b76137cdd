#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using sentinel::ErrTest;
using sentinel::Find;
using test_kinds::Chain;
using test_kinds::Coded;
using test_kinds::PlainError;
using test_kinds::WrappingError;

// Finding works in constant expressions too.
constexpr Coded kCoded404{404};
constexpr std::array<ErrorRef, 2> kCauses{ErrId, kCoded404};
constexpr WrappingError kRequestFailed{"request failed", kCauses};
static_assert(Find<Coded>(kRequestFailed) == &kCoded404);
static_assert(Find<Coded>(kRequestFailed)->Code() == 404);
static_assert(Find<sentinel::SentinelError>(kRequestFailed) == &ErrId);
static_assert(Find<Coded>(ErrTest) == nullptr);

TEST(FindTest, FindsTheNearestErrorOfTheKind) {
  const Coded seven{7};
  const Coded eight{8};
  const PlainError coded_text{"coded"};  // another kind with Coded's text

  // A tree, with seven two levels down in the second branch.
  const std::array<ErrorRef, 1> a_list{ErrId};
  const WrappingError a{"a", a_list};
  const std::array<ErrorRef, 2> b_list{coded_text, seven};
  const WrappingError b{"b", b_list};
  const std::array<ErrorRef, 2> tree_list{a, b};
  const WrappingError tree{"tree", tree_list};

  // Seven straight below comes before eight deeper in the first branch.
  const std::array<ErrorRef, 1> deep_list{eight};
  const WrappingError deep{"deep", deep_list};
  const std::array<ErrorRef, 2> first_list{deep, seven};
  const WrappingError deep_first{"deep first", first_list};

  // Of two equally near, the first in list order.
  const std::array<ErrorRef, 2> both_list{eight, seven};
  const WrappingError both{"both", both_list};

  // A loop ahead of it.
  std::array<ErrorRef, 2> loop_list{};
  const WrappingError loop{"loop", loop_list};
  loop_list = {loop, seven};

  // Deep: at the bottom of a chain of ten thousand.
  const Chain deep_chain(10'000, seven);

  struct Case {
    const char* name;
    ErrorRef err;
    const Coded* expected;
  };
  const auto cases = std::to_array<Case>({
      {"the examined error itself", seven, &seven},
      {"two levels down, in the second branch", tree, &seven},
      {"the nearest, not the first in list order", deep_first, &seven},
      {"of two equally near, the first in list order", both, &eight},
      {"behind a loop", loop, &seven},
      {"ten thousand levels down", deep_chain.Top(), &seven},
      {"another kind with the same text", coded_text, nullptr},
      {"a sentinel", ErrId, nullptr},
      {"an empty handle", {}, nullptr},
  });
  for (const Case& c : cases) {
    EXPECT_EQ(Find<Coded>(c.err), c.expected) << c.name;
  }
  EXPECT_EQ(Find<PlainError>(tree), &coded_text);
  EXPECT_EQ(Find<sentinel::SentinelError>(tree), &ErrId);
}

}  // namespace
