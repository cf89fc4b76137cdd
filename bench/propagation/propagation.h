// The propagation benchmark: an error made at the bottom of a call chain and returned up through
// every level, as real programs do, written on this library and on each of its peers the way
// their careful users write it. Each library gives the same cases:
//   kConstant      the bottom fails with a constant condition, which the top tests;
//   kMessage       the bottom fails with a message made at run time ("user 1234567 not found")
//                  that counts as the condition, which the top tests;
//   kConstantCode  kMessage, with context added on the way up at four levels of the chain; the
//                  top tests the condition and reads back a code that the error carries, the
//                  same constant for every call;
//   kUserId        as a program writes it: the id of the user that was not found, known only at
//                  run time, carried up with the message and context at four levels; the top
//                  tests the condition, reads the id back and copies the whole text to a line of
//                  its log. This library carries the id in a kind of the program's own;
//   kUserIdAttached  kUserId, with the id attached to the error (Attach()) rather than in a kind;
//                  the peers, which have one way of carrying it, carry it as in kUserId.
// Whether a call fails is read from a table made at run time, which the compiler cannot see, and
// so is the id.

#ifndef SENTINEL_MATCH_BENCH_PROPAGATION_PROPAGATION_H_
#define SENTINEL_MATCH_BENCH_PROPAGATION_PROPAGATION_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace propagation {

enum class Case : std::uint8_t { kConstant, kMessage, kConstantCode, kUserId, kUserIdAttached };

// Whether the case adds context on the way up, and whether it carries the user's id.
constexpr bool HasContext(Case which) noexcept { return which >= Case::kConstantCode; }
constexpr bool CarriesId(Case which) noexcept { return which >= Case::kUserId; }

// The id of the user that is not found, and the code that the error carries.
inline constexpr int kUserId = 1234567;
inline constexpr int kNotFoundCode = 2;

// "user 1234567 not found", written at run time, as a program writes the message of a failure:
// 22 bytes, longer than a std::string keeps in place.
class UserMessage {
 public:
  explicit UserMessage(int id) noexcept {
    constexpr std::string_view kUser = "user ";
    constexpr std::string_view kNotFound = " not found";
    char* at = kUser.copy(chars_.data(), kUser.size()) + chars_.data();
    at = std::to_chars(at, chars_.data() + chars_.size(), id).ptr;
    size_ = static_cast<std::size_t>(at - chars_.data()) + kNotFound.copy(at, kNotFound.size());
  }
  [[nodiscard]] std::string_view Text() const noexcept { return {chars_.data(), size_}; }

 private:
  std::array<char, 32> chars_{};
  std::size_t size_ = 0;
};

// Whether level `level` of a chain `depth` levels deep adds context, in the cases that add it: four
// levels, evenly spaced, the top one among them. Levels count from 1, just above the bottom.
constexpr bool AddsContext(int level, int depth) noexcept { return level % (depth / 4) == 0; }

// The context that a level adds, by which of the four it is.
constexpr std::string_view Context(int level, int depth) noexcept {
  constexpr std::array<std::string_view, 4> kContexts{"reading record", "loading profile",
                                                      "handling request", "serving session"};
  return kContexts[static_cast<std::size_t>(level / (depth / 4) - 1) % kContexts.size()];
}

// A line of the top's log, which the cases that carry the id copy the whole text of an error to:
// the id and the text's size are what the top gives, so that every byte of the text is there.
inline int Logged(int id, std::string_view text) noexcept {
  thread_local std::array<char, 256> line{};
  const std::size_t size = text.copy(line.data(), line.size());
  return id + static_cast<int>(size) + (line.front() == 's' ? 0 : 1'000'000);
}

// The whole text that those cases log: the four contexts, outermost first, and the message.
inline std::size_t LoggedTextSize(int id) noexcept {
  constexpr std::size_t kContexts =
      sizeof("serving session: handling request: loading profile: reading record: ") - 1;
  return kContexts + UserMessage(id).Text().size();
}

// What one library's calls come to: the sum of what each top-level call gave, which the
// benchmark prints so that no work can be left out. A call that succeeds gives the depth; one that
// fails gives the code read back (kConstantCode), what Logged() gives (kUserId and
// kUserIdAttached), or 1 when the condition matched, and -1000 when the top did not recognise its
// error. `id` is the user's id, known only at run time, which each level is called with.
using Calls = std::int64_t (*)(Case which, int depth, std::span<const std::uint8_t> fails, int id);

std::int64_t OursCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t OursMacrosCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t StdExpectedCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t AbslCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t LlvmCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t OutcomeCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t LeafCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);
std::int64_t ExceptionCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id);

inline constexpr int kUnrecognised = -1000;

// Each library's Calls(): `top(fails)` for every entry of the table, as one call of a library's
// top level, summed.
template <class Top>
std::int64_t Sum(std::span<const std::uint8_t> fails, Top top) {
  std::int64_t sum = 0;
  for (const std::uint8_t fail : fails) {
    sum += top(fail != 0);
  }
  return sum;
}

// Calls() for the case `which`, with `Top` a template of the case. Each library names its own
// Top apart from the others': GCC 12 gives the functions made from a template argument in an
// unnamed namespace one symbol in every file, so that the linker would keep one library's.
template <template <Case> class Top>
std::int64_t SumOfCase(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  const auto sum = [&]<Case kCase>(std::integral_constant<Case, kCase>) {
    return Sum(fails, [depth, id](bool fail) { return Top<kCase>::Call(depth, fail, id); });
  };
  switch (which) {
    case Case::kConstant:
      return sum(std::integral_constant<Case, Case::kConstant>{});
    case Case::kMessage:
      return sum(std::integral_constant<Case, Case::kMessage>{});
    case Case::kConstantCode:
      return sum(std::integral_constant<Case, Case::kConstantCode>{});
    case Case::kUserId:
      return sum(std::integral_constant<Case, Case::kUserId>{});
    case Case::kUserIdAttached:
      return sum(std::integral_constant<Case, Case::kUserIdAttached>{});
  }
  return 0;
}

}  // namespace propagation

#endif  // SENTINEL_MATCH_BENCH_PROPAGATION_PROPAGATION_H_
