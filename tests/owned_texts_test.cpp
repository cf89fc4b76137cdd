// The texts of the errors that Wrap() and Join() make, which are built when first asked: what
// they hold at every level, for wraps stacked in one block and wraps that are not, and on many
// threads asking at once.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::Describe;
using sentinel::ErrId;
using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::ErrTest;
using sentinel::Join;
using sentinel::Wrap;
using sentinel::internal::Owner;
using test_kinds::Coded;

// Wrapping an Error that is its value's only one stacks the wrap in the same allocation; the
// error below stays as it was, text and all, for whoever borrowed it.
TEST(OwnedTextsTest, AWrapStackedOnAnErrorLeavesTheErrorBelowAsItWas) {
  Error err = Wrap(Coded{7}, "a");
  const Owner* const block = Owner::Of(err);
  const ErrorRef below = err;
  err = Wrap(std::move(err), "b");
  const ErrorRef middle = err;
  err = Describe(std::move(err), "described");
  err = Wrap(std::move(err), "c");
  EXPECT_EQ(Owner::Of(err), block) << "stacked in the block of the first wrap";
  EXPECT_EQ(err->Error(), "c: described");
  EXPECT_EQ(middle->Error(), "b: a: coded");
  EXPECT_EQ(below->Error(), "a: coded");
  const auto* const coded = sentinel::Find<Coded>(err);
  ASSERT_NE(coded, nullptr);
  EXPECT_EQ(coded->Code(), 7);
  EXPECT_TRUE(sentinel::Matches(err, Coded{7}));

  // A shared Error is not stacked on: the wrap has a block of its own, and the copy stays.
  const Error shared = err;
  const Error wrapped = Wrap(shared, "d");
  EXPECT_NE(Owner::Of(wrapped), block);
  EXPECT_EQ(wrapped->Error(), "d: c: described");
  EXPECT_EQ(shared->Error(), "c: described");
  EXPECT_EQ(&*shared, &*err);
}

// The texts of errors made of wraps and joins, each asked at one level or another first.
TEST(OwnedTextsTest, TextsOfWrapsAndJoinsAtEveryLevel) {
  const Error cause = Wrap(Coded{1}, "reading");
  const Error joined = Join(Wrap(cause, "first"), Describe(ErrId, "said"), Wrap(ErrTest, "third"));
  const Error top = Wrap(Wrap(joined, "batch"), "run");
  // Asked top first: the levels below build their own texts when asked in turn.
  EXPECT_EQ(top->Error(), "run: batch: first: reading: coded\nsaid\nthird: Wrong Test");
  EXPECT_EQ(joined->Error(), "first: reading: coded\nsaid\nthird: Wrong Test");
  EXPECT_EQ(cause->Error(), "reading: coded");
  // Asked bottom first: a level whose text is built lends it to the levels above.
  const Error other = Wrap(Join(cause, Wrap(cause, "again")), "both");
  EXPECT_EQ(other->Error(), "both: reading: coded\nagain: reading: coded");
  EXPECT_EQ(Wrap(Join({Error{}, ErrTest}), "")->Error(), ": Wrong Test");
}

// Texts are copied in pieces whose size depends on the length; at every length around those
// pieces' sizes, each text is kept whole, and one copied after another in the same block, in
// front of it, writes nothing past its own end.
void ExpectKeptWhole(const std::string& below, const std::string& above) {
  Error err = Describe(ErrId, below);
  const Owner* const block = Owner::Of(err);
  const ErrorRef described = err;
  err = Wrap(std::move(err), above);
  EXPECT_EQ(Owner::Of(err), block) << "stacked in the block of the first";
  EXPECT_EQ(described->Error(), below);
  EXPECT_EQ(err->Error(), above + ": " + below);
  EXPECT_EQ(sentinel::MakeError<sentinel::SentinelError>(below)->Error(), below);
}

TEST(OwnedTextsTest, TextsOfEveryLengthUpToFortyAreKeptWhole) {
  constexpr std::size_t kLongest = 40;
  std::string alphabet;
  for (char c = '!'; alphabet.size() < 2 * kLongest; ++c) {
    alphabet += c;
  }
  for (std::size_t length = 0; length <= kLongest; ++length) {
    SCOPED_TRACE(length);
    ExpectKeptWhole(alphabet.substr(0, length), alphabet.substr(kLongest, length));
  }
}

// A diamond: each level joins two wraps of the level below, so that its whole text doubles at
// each level, while what is kept does not.
TEST(OwnedTextsTest, TheTextOfADiamondDoublesAtEachLevel) {
  Error err = Coded{3};
  constexpr int kLevels = 10;
  for (int level = 0; level < kLevels; ++level) {
    err = Join(Wrap(err, "a"), Wrap(err, "b"));
  }
  // Each level's text is "a: ", the text below, a line feed, "b: " and the text below again:
  // 2 * size + 7 bytes, from the 5 of "coded", which is 12 * 2^levels - 7.
  constexpr std::size_t kSize = 12 * (std::size_t{1} << kLevels) - 7;
  const std::string_view text = err->Error();
  EXPECT_EQ(text.size(), kSize);
  EXPECT_EQ(text.substr(0, 3 * kLevels + 6), "a: a: a: a: a: a: a: a: a: a: coded\n");
  EXPECT_TRUE(text.ends_with("\nb: coded"));
}

// Threads that ask for one text at once each get the same text, built once and kept.
TEST(OwnedTextsTest, ThreadsThatAskAtOnceGetOneText) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const Error err =
        Join(Wrap(Wrap(Coded{round}, "a"), "b"), Describe(ErrId, "c"), Wrap(ErrTest, "d"));
    std::array<std::string_view, kThreads> seen{};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (std::string_view& text : seen) {
      threads.emplace_back([&err, &text] { text = err->Error(); });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    for (const std::string_view text : seen) {
      EXPECT_EQ(text, "b: a: coded\nc\nd: Wrong Test");
      EXPECT_EQ(text.data(), seen.front().data()) << "one text, kept";
    }
  }
}

// The texts that threads asking at once got: each of `errors` asked on a thread of its own.
std::vector<std::string> AskedAtOnce(const std::vector<Error>& errors) {
  std::vector<std::string> seen(errors.size());
  std::vector<std::thread> threads;
  threads.reserve(errors.size());
  for (std::size_t i = 0; i < errors.size(); ++i) {
    threads.emplace_back([&errors, &seen, i] { seen[i] = std::string(errors[i]->Error()); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return seen;
}

// Threads that each ask the text of another wrap of one cause whose text is built, and of a join
// that begins with it, all at once: one of them writes its text just before the cause's, or
// just after it, and the others build theirs apart; each gets its own whole text.
TEST(OwnedTextsTest, ThreadsThatShareACausesTextAtOnceEachGetTheirOwn) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const Error cause = Wrap(Coded{round}, "cause");
    static_cast<void>(cause->Error());
    std::vector<Error> wraps;
    std::vector<std::string> expected;
    wraps.reserve(kThreads);
    expected.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
      const std::string context = "wrap " + std::to_string(i);
      const bool wrap = i % 2 == 0;
      wraps.push_back(wrap ? Wrap(cause, context) : Join(cause, Describe(ErrId, context)));
      expected.push_back(wrap ? context + ": cause: coded" : "cause: coded\n" + context);
    }
    EXPECT_EQ(AskedAtOnce(wraps), expected) << "round " << round;
    EXPECT_EQ(cause->Error(), "cause: coded");
  }
}

}  // namespace
