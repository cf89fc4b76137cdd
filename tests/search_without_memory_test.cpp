// Searches with no memory to keep what they reach: in this program every allocation made without
// throwing fails, the one in which a search keeps the errors it reaches past the first 256 among
// them, and Matches(), Find() and FirstMatch() must still give what the model gives, on graphs
// of every shape, on the shapes that answered wrongly once, and on a loop past the first 256;
// and Handle() must still call the handler that the errors serve.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph_model.h"
#include "sentinel/handle.h"
#include "sentinel/owned_errors.h"
#include "test_kinds.h"

// NOLINTBEGIN(cert-dcl54-cpp,misc-new-delete-overloads,hicpp-new-delete-operators): only the
// allocations that may fail are replaced; their memory is never given, so never freed here
void* operator new(std::size_t /*size*/, const std::nothrow_t& /*tag*/) noexcept { return nullptr; }
void* operator new[](std::size_t /*size*/, const std::nothrow_t& /*tag*/) noexcept {
  return nullptr;
}
void* operator new(std::size_t /*size*/, std::align_val_t /*alignment*/,
                   const std::nothrow_t& /*tag*/) noexcept {
  return nullptr;
}
// NOLINTEND(cert-dcl54-cpp,misc-new-delete-overloads,hicpp-new-delete-operators)

namespace {

using sentinel::Error;

TEST(SearchWithoutMemoryTest, NoMemoryIsGivenWithoutThrowing) {
  EXPECT_EQ(::operator new(8, std::nothrow), nullptr);
}

TEST(SearchWithoutMemoryTest, AgreesWithTheModelOnGraphsOfEveryShape) {
  constexpr int kGraphs = 1500;
  graph_model::RandomGraphs graphs(20261218);
  int past_the_first_256 = 0;
  for (int i = 0; i < kGraphs; ++i) {
    const graph_model::Graph graph = graphs.Next();
    const graph_model::Expected expected = graph_model::Model(graph);
    ASSERT_EQ(graph_model::Check(graph, expected, graph_model::Asks::kAny), "") << "graph " << i;
    const std::vector<graph_model::Node> targets{graph.target, graphs.Target(), graphs.Target()};
    ASSERT_EQ(graph_model::CheckFirstMatch(graph, targets), "") << "graph " << i;
    past_the_first_256 += expected.order.size() > 256 ? 1 : 0;
  }
  EXPECT_GT(past_the_first_256, kGraphs / 100);  // the searches went on without memory
}

// A join of 400 errors, made of 20 joins of 20, each a sentinel of its own text: every one of
// them is reached, the first of them is the one Find() gives, and FirstMatch() names each.
TEST(SearchWithoutMemoryTest, EveryErrorOfAJoinOfJoinsIsReached) {
  std::vector<std::string> texts;
  texts.reserve(400);
  for (int i = 0; i < 400; ++i) {
    texts.push_back("leaf " + std::to_string(i));
  }
  std::vector<Error> leaves;
  leaves.reserve(texts.size());
  for (const std::string& text : texts) {
    leaves.push_back(sentinel::MakeError<sentinel::SentinelError>(text));
  }
  std::vector<Error> joins;
  joins.reserve(20);
  for (std::size_t j = 0; j < 20; ++j) {
    joins.push_back(sentinel::Join(std::span<const Error>(leaves).subspan(20 * j, 20)));
  }
  const Error top = sentinel::Join(std::span<const Error>(joins));
  const auto* first = sentinel::Find<sentinel::SentinelError>(top);
  EXPECT_TRUE(first != nullptr && first->Error() == "leaf 0");
  int reached = 0;
  for (const Error& leaf : leaves) {
    const std::array<sentinel::ErrorRef, 2> targets{sentinel::ErrId, leaf};
    reached += sentinel::Matches(top, leaf) && sentinel::FirstMatch(top, targets) == 1U ? 1 : 0;
  }
  EXPECT_EQ(reached, 400);
}

// A wrap of the library 16,000 deep, over a coded error: found through all of them.
TEST(SearchWithoutMemoryTest, AChainOfAnyDepthIsFollowed) {
  Error err = test_kinds::Coded{7};
  for (int i = 0; i < 16000; ++i) {
    err = sentinel::Wrap(std::move(err), "again");
  }
  EXPECT_TRUE(sentinel::Matches(err, test_kinds::Coded{7}));
  EXPECT_FALSE(sentinel::Matches(err, test_kinds::Coded{8}));
  const auto* const coded = sentinel::Find<test_kinds::Coded>(err);
  EXPECT_TRUE(coded != nullptr && coded->Code() == 7);
}

// Errors of a kind of the test's that wrap in a ring, 300 of them, one near the end of which
// also wraps a coded error: the ring is walked until each path comes back to itself, and the
// search ends, with the coded error found or, for a target nothing matches, with none.
TEST(SearchWithoutMemoryTest, ALoopPastTheFirst256Ends) {
  constexpr std::size_t kRing = 300;
  constexpr std::size_t kBranch = kRing - 10;
  static constexpr test_kinds::Coded kFound{9};
  std::vector<std::array<sentinel::ErrorRef, 2>> lists(kRing);
  std::vector<test_kinds::WrappingError> ring;
  ring.reserve(kRing);
  for (std::size_t i = 0; i < kRing; ++i) {
    const std::size_t size = i == kBranch ? 2 : 1;
    ring.emplace_back("ring", std::span<const sentinel::ErrorRef>(lists[i].data(), size));
  }
  for (std::size_t i = 0; i < kRing; ++i) {
    lists[i][0] = ring[(i + 1) % kRing];
  }
  lists[kBranch][1] = kFound;
  EXPECT_TRUE(sentinel::Matches(ring.front(), kFound));
  EXPECT_FALSE(sentinel::Matches(ring.front(), test_kinds::Coded{10}));
  EXPECT_EQ(sentinel::Find<test_kinds::Coded>(ring.front()), &kFound);
}

// The root wraps a wide error and then another: the wide one's 300 errors fill what the search
// keeps, and below them lie coded errors at depths that a walk depth first comes to in another
// order than nearest first. Find() gives the nearest all the same, and of two at one depth the
// one reached first: the one below the wide error.
class Fan {
 public:
  // The wide error's last error wraps `below_wide`; the root's second wraps `below_second`. Each
  // list is made before the error that views it.
  Fan(sentinel::ErrorRef below_wide, sentinel::ErrorRef below_second)
      : last_list_{below_wide}, second_list_{below_second} {}
  Fan(const Fan&) = delete;
  Fan& operator=(const Fan&) = delete;
  Fan(Fan&&) = delete;
  Fan& operator=(Fan&&) = delete;
  ~Fan() = default;

  [[nodiscard]] const sentinel::ErrorValue& Root() const noexcept { return root_; }

 private:
  static constexpr std::size_t kWide = 300;

  [[nodiscard]] std::vector<sentinel::ErrorRef> WideList() const {
    std::vector<sentinel::ErrorRef> list(fillers_.begin(), fillers_.end());
    list.emplace_back(last_);
    return list;
  }

  std::vector<test_kinds::OpaqueError> fillers_ =
      std::vector<test_kinds::OpaqueError>(kWide - 1, test_kinds::OpaqueError{"filler"});
  std::array<sentinel::ErrorRef, 1> last_list_;
  test_kinds::WrappingError last_{"last", last_list_};
  std::vector<sentinel::ErrorRef> wide_list_ = WideList();
  test_kinds::WrappingError wide_{"wide", wide_list_};
  std::array<sentinel::ErrorRef, 1> second_list_;
  test_kinds::WrappingError second_{"second", second_list_};
  std::array<sentinel::ErrorRef, 2> root_list_{wide_, second_};
  test_kinds::WrappingError root_{"root", root_list_};
};

TEST(SearchWithoutMemoryTest, FindGivesTheNearestPastTheFirst256) {
  static constexpr test_kinds::Coded kDeep{1};
  static constexpr test_kinds::Coded kNear{2};
  std::array<sentinel::ErrorRef, 1> chain_list{kDeep};
  const test_kinds::WrappingError chain{"chain", chain_list};
  const Fan deeper_first(chain, kNear);  // kDeep four wraps down, kNear two
  EXPECT_EQ(sentinel::Find<test_kinds::Coded>(deeper_first.Root()), &kNear);
  std::array<sentinel::ErrorRef, 1> near_list{kNear};
  const test_kinds::WrappingError near_chain{"chain", near_list};
  const Fan same_depth(kDeep, near_chain);  // both three wraps down
  EXPECT_EQ(sentinel::Find<test_kinds::Coded>(same_depth.Root()), &kDeep);
  EXPECT_TRUE(sentinel::Matches(same_depth.Root(), kNear));
}

// A join of 400 attachments, whose last carries what the first handler needs: the handler is
// chosen, and served, past the first 256 errors as before them.
TEST(SearchWithoutMemoryTest, HandleChoosesTheSameHandlerPastTheFirst256) {
  std::vector<Error> many;
  many.reserve(401);
  for (int i = 0; i < 400; ++i) {
    many.push_back(sentinel::Attach(sentinel::ErrId, i));
  }
  many.push_back(sentinel::Attach(test_kinds::Coded{5}, std::string("last")));
  const Error joined = sentinel::Join(many);
  const auto handled = [&joined] {
    return sentinel::Handle(
        joined,
        [](const test_kinds::Coded& coded, const std::string& text) {
          return text + " " + std::to_string(coded.Code());
        },
        [](const int& first) { return "int " + std::to_string(first); },
        [] { return std::string("none"); });
  };
  EXPECT_EQ(handled(), "last 5");
}

}  // namespace
