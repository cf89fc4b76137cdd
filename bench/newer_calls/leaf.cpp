// The newer calls' benchmark on Boost.LEAF: the condition an enum, the message and the id error
// objects of the program's own, a level's on_error() where the id is attached on the way up,
// and try_handle_all() at the top, taking what it reads.

#include <boost/leaf.hpp>

#include <cstdint>
#include <string>

#include "newer_calls.h"

namespace newer_calls {
namespace {

namespace leaf = boost::leaf;

enum class Failure { kNotFound = 2 };

struct e_message {  // NOLINT(readability-identifier-naming): LEAF's own naming of error objects
  std::string value;
};
struct e_user_id {  // NOLINT(readability-identifier-naming)
  int value;
};

using NotFound = leaf::match<Failure, Failure::kNotFound>;

template <Cell kCell>
[[gnu::noinline]] leaf::result<int> Level(int level, int id) {
  if (level == 0) {
    if constexpr (kCell == Cell::kAttachDescribe) {
      return leaf::new_error(Failure::kNotFound, e_user_id{id},
                             e_message{std::string(UserMessage(id).Text())});
    } else {
      return leaf::new_error(Failure::kNotFound);
    }
  }
  if constexpr (kCell == Cell::kAttachConstant) {
    if (level == kDepth / 2) {
      auto attach = leaf::on_error(e_user_id{id});
      BOOST_LEAF_AUTO(below, Level<kCell>(level - 1, id));
      return below + 1;
    }
  }
  BOOST_LEAF_AUTO(below, Level<kCell>(level - 1, id));
  return below + 1;
}

template <Cell kCell>
std::int64_t Propagated(int calls, int id) {
  std::int64_t sum = 0;
  for (int call = 0; call < calls; ++call) {
    const auto level = [id]() -> leaf::result<int> { return Level<kCell>(kDepth, id); };
    const auto unrecognised = [] { return -1; };
    int got = 0;
    if constexpr (kCell == Cell::kAttachDescribe) {
      got = leaf::try_handle_all(
          level,
          [](NotFound, const e_user_id& user, const e_message& message) {
            return Logged(user.value, message.value);
          },
          unrecognised);
    } else {
      got = leaf::try_handle_all(
          level, [](NotFound, const e_user_id& user) { return user.value; }, unrecognised);
    }
    if (got < 0) {
      return -1;
    }
    sum += got;
  }
  return sum;
}

void Nothing(int /*calls*/, int /*id*/) {}

}  // namespace

Calls LeafCalls(Cell cell) {
  if (cell == Cell::kAttachDescribe) {
    return {Nothing, Propagated<Cell::kAttachDescribe>};
  }
  return {Nothing, Propagated<Cell::kAttachConstant>};
}

}  // namespace newer_calls
