// The propagation benchmark: an error made at the bottom of a call chain and returned up through
// every level, as real programs do, written on this library and on each of its peers the way
// their careful users write it. Each library gives the same three cases:
//   kConstant  the bottom fails with a constant condition, which the top tests;
//   kMessage   the bottom fails with a message made at run time ("user 1234567 not found")
//              that counts as the condition, which the top tests;
//   kContext   kMessage, with context added on the way up at four levels of the chain; the top
//              tests the condition and reads back a code that the error carries.
// Whether a call fails is read from a table made at run time, which the compiler cannot see.

#ifndef SENTINEL_MATCH_BENCH_PROPAGATION_PROPAGATION_H_
#define SENTINEL_MATCH_BENCH_PROPAGATION_PROPAGATION_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace propagation {

enum class Case : std::uint8_t { kConstant, kMessage, kContext };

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

// Whether level `level` of a chain `depth` levels deep adds context in kContext: four levels,
// evenly spaced, the top one among them. Levels count from 1, just above the bottom.
constexpr bool AddsContext(int level, int depth) noexcept { return level % (depth / 4) == 0; }

// The context that a level adds, by which of the four it is.
constexpr std::string_view Context(int level, int depth) noexcept {
  constexpr std::array<std::string_view, 4> kContexts{"reading record", "loading profile",
                                                      "handling request", "serving session"};
  return kContexts[static_cast<std::size_t>(level / (depth / 4) - 1) % kContexts.size()];
}

// What one library's calls come to: the sum of what each top-level call gave, which the
// benchmark prints so that no work can be left out. A call that succeeds gives the depth; one that
// fails gives the code read back (kContext), or 1 when the condition matched, and -1000 when the
// top did not recognise its error.
using Calls = std::int64_t (*)(Case which, int depth, std::span<const std::uint8_t> fails);

std::int64_t OursCalls(Case which, int depth, std::span<const std::uint8_t> fails);
std::int64_t OursMacrosCalls(Case which, int depth, std::span<const std::uint8_t> fails);
std::int64_t StdExpectedCalls(Case which, int depth, std::span<const std::uint8_t> fails);
std::int64_t AbslCalls(Case which, int depth, std::span<const std::uint8_t> fails);
std::int64_t LlvmCalls(Case which, int depth, std::span<const std::uint8_t> fails);
std::int64_t OutcomeCalls(Case which, int depth, std::span<const std::uint8_t> fails);
std::int64_t ExceptionCalls(Case which, int depth, std::span<const std::uint8_t> fails);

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
std::int64_t SumOfCase(Case which, int depth, std::span<const std::uint8_t> fails) {
  switch (which) {
    case Case::kConstant:
      return Sum(fails, [depth](bool fail) { return Top<Case::kConstant>::Call(depth, fail); });
    case Case::kMessage:
      return Sum(fails, [depth](bool fail) { return Top<Case::kMessage>::Call(depth, fail); });
    case Case::kContext:
      return Sum(fails, [depth](bool fail) { return Top<Case::kContext>::Call(depth, fail); });
  }
  return 0;
}

}  // namespace propagation

#endif  // SENTINEL_MATCH_BENCH_PROPAGATION_PROPAGATION_H_
