// The newer calls' benchmark: what a program does with Attach(), the verbose form and the
// exception bridge, written on this library and on the peer that does the same work best:
//   kAttachDescribe  the bottom of a chain 8 deep fails with a message made at run time and the
//                    user's id, which the top matches, reads back and logs with the message;
//   kAttachConstant  the bottom fails with a constant, a level half way up attaches the id as
//                    the error passes, and the top matches it and reads the id back;
//   kVerbose         a chain 10 deep (a message and 9 contexts) printed in full, as a log line
//                    that shows every level; the chains are made before the calls are counted;
//   kException       a function throws std::runtime_error with a message made at run time, and
//                    the caller catches it, makes an error of it and reads its text.
// Each cell's calls take the id from the caller, where the compiler cannot see it.

#ifndef SENTINEL_MATCH_BENCH_NEWER_CALLS_NEWER_CALLS_H_
#define SENTINEL_MATCH_BENCH_NEWER_CALLS_NEWER_CALLS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "../propagation/propagation.h"

namespace newer_calls {

using propagation::Logged;
using propagation::UserMessage;

enum class Cell : std::uint8_t { kAttachDescribe, kAttachConstant, kVerbose, kException };

inline constexpr int kDepth = 8;
inline constexpr int kVerboseDepth = 10;

// The contexts of the verbose cell's chain, outermost last.
inline constexpr std::array<std::string_view, kVerboseDepth - 1> kContexts{
    "reading record",   "loading profile", "handling request", "serving session", "retrying",
    "opening database", "starting worker", "running job",      "processing batch"};

// A cell made ready before its calls are counted (the verbose cell's chains), and its calls:
// what they give, summed, which main.cpp checks.
struct Calls {
  void (*prepare)(int calls, int id);
  std::int64_t (*run)(int calls, int id);
};

// This library's calls of each cell; and its peers': Boost.LEAF's of the two Attach() cells,
// LLVM's toString() of errors joined ten deep, and this library's own error made by hand in the
// catch, from the exception's what().
Calls OursCalls(Cell cell);
Calls LeafCalls(Cell cell);
Calls LlvmVerboseCalls();
Calls CaughtByHandCalls();

}  // namespace newer_calls

#endif  // SENTINEL_MATCH_BENCH_NEWER_CALLS_NEWER_CALLS_H_
