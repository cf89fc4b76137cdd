// The propagation benchmark on Boost.LEAF: leaf::result<int>, the condition an enum, and the
// message and the user's id error objects of the program's own. Each level returns what fails
// with BOOST_LEAF_AUTO; one that adds context extends the message with on_error(), and the top
// handles the error with try_handle_all(), asking for what it reads. LEAF keeps only the error
// objects that some handler takes, so the message is kept only in the cases that read it.

#include <boost/leaf.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

namespace leaf = boost::leaf;

enum class Failure { kNotFound = kNotFoundCode };

struct e_message {  // NOLINT(readability-identifier-naming): LEAF's own naming of error objects
  std::string value;
};
struct e_user_id {  // NOLINT(readability-identifier-naming)
  int value;
};

template <Case kCase>
leaf::error_id Bottom(int id) {
  if constexpr (kCase == Case::kConstant) {
    return leaf::new_error(Failure::kNotFound);
  } else if constexpr (CarriesId(kCase)) {
    return leaf::new_error(Failure::kNotFound, e_user_id{id},
                           e_message{std::string(UserMessage(id).Text())});
  } else {
    return leaf::new_error(Failure::kNotFound, e_message{std::string(UserMessage(kUserId).Text())});
  }
}

template <Case kCase>
[[gnu::noinline]] leaf::result<int> Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    return Bottom<kCase>(id);
  }
  if constexpr (HasContext(kCase)) {
    if (AddsContext(level, depth)) {
      auto context = leaf::on_error([level, depth](e_message& message) {
        message.value.insert(0, ": ").insert(0, Context(level, depth));
      });
      BOOST_LEAF_AUTO(below, Level<kCase>(level - 1, depth, fail, id));
      return below + 1;
    }
  }
  BOOST_LEAF_AUTO(below, Level<kCase>(level - 1, depth, fail, id));
  return below + 1;
}

using NotFound = leaf::match<Failure, Failure::kNotFound>;

template <Case kCase>
struct LeafTop {
  static int Call(int depth, bool fail, int id) {
    const auto level = [depth, fail, id]() -> leaf::result<int> {
      return Level<kCase>(depth, depth, fail, id);
    };
    const auto unrecognised = [] { return kUnrecognised; };
    if constexpr (kCase == Case::kConstantCode) {
      return leaf::try_handle_all(
          level, [](NotFound found) { return static_cast<int>(found.matched); }, unrecognised);
    } else if constexpr (CarriesId(kCase)) {
      return leaf::try_handle_all(
          level,
          [](NotFound, const e_user_id& user, const e_message& message) {
            return Logged(user.value, message.value);
          },
          unrecognised);
    } else {
      return leaf::try_handle_all(
          level, [](NotFound) { return 1; }, unrecognised);
    }
  }
};

}  // namespace

std::int64_t LeafCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<LeafTop>(which, depth, fails, id);
}

}  // namespace propagation
