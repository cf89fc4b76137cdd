#include "sentinel/owned_errors.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sentinel/system_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::ErrTest;
using sentinel::Find;
using sentinel::Join;
using sentinel::MakeError;
using sentinel::Matches;
using sentinel::SentinelError;
using sentinel::Wrap;
using test_kinds::Coded;
using test_kinds::UserNotFound;

// A text built at run time, in storage that the test destroys before it looks at the error.
std::string RunTime(std::string_view text) { return std::string(text); }

// The text an Error writes to a stream.
std::string Printed(const Error& err) {
  std::ostringstream out;
  out << err;
  return out.str();
}

// What a call gives: an error or none, its text, a target it matches, one it does not, and the
// Coded that Find() reads from it (0 for none).
struct OwnedCase {
  const char* name = "";
  Error err;
  std::string_view text;
  ErrorRef matches;
  ErrorRef does_not_match;
  int found_code = 0;
};

void ExpectAsTheCaseSays(const OwnedCase& c) {
  EXPECT_EQ(static_cast<bool>(c.err), c.text != sentinel::kNoErrorText) << c.name;
  EXPECT_EQ(Printed(c.err), c.text) << c.name;
  EXPECT_TRUE(Matches(c.err, c.matches)) << c.name;
  EXPECT_FALSE(Matches(c.err, c.does_not_match)) << c.name;
  const auto* found = Find<Coded>(c.err);
  EXPECT_EQ(found == nullptr ? 0 : found->Code(), c.found_code) << c.name;
}

TEST(OwnedErrorsTest, WhatEachCallGives) {
  Error made_wrong_id;
  {
    const std::string text = RunTime("Wrong ID");
    made_wrong_id = MakeError<SentinelError>(text);
  }
  const Error coded7 = Coded{7};
  static constexpr Coded kSeven{7};
  static constexpr Coded kEight{8};
  const auto cases = std::to_array<OwnedCase>({
      {"no error", Error{}, "<no error>", {}, ErrId, 0},
      {"a constant", ErrId, "Wrong ID", ErrId, ErrTest, 0},
      {"a temporary moved in", Coded{7}, "coded", kSeven, kEight, 7},
      {"MakeError of a kind", MakeError<Coded>(8), "coded", kEight, kSeven, 8},
      {"MakeError<SentinelError> of a text made at run time", made_wrong_id, "Wrong ID", ErrId,
       ErrTest, 0},
      {"a wrapped constant", Wrap(ErrId, "loading config /x.conf"),
       "loading config /x.conf: Wrong ID", ErrId, ErrTest, 0},
      {"a wrap of a wrap", Wrap(Wrap(coded7, "line 3"), "loading config /x.conf"),
       "loading config /x.conf: line 3: coded", kSeven, kEight, 7},
      {"a wrap of a kind with its own Is", Wrap(UserNotFound{}, "user 12"), "user 12: no such user",
       ErrId, ErrTest, 0},
      {"a wrap of no error", Wrap(Error{}, "loading config"), "<no error>", {}, ErrId, 0},
      {"an empty context", Wrap(ErrTest, ""), ": Wrong Test", ErrTest, ErrId, 0},
      {"a join", Join({ErrId, Error{}, coded7}), "Wrong ID\ncoded", ErrId, ErrTest, 7},
      {"a join reaches its second", Join(made_wrong_id, Error{}, coded7), "Wrong ID\ncoded", kSeven,
       kEight, 7},
      {"a join of one", Join({ErrTest}), "Wrong Test", ErrTest, ErrId, 0},
      {"a join of no errors", Join(Error{}, Error{}), "<no error>", {}, ErrId, 0},
      {"a join of nothing", Join(std::span<const Error>{}), "<no error>", {}, ErrId, 0},
      {"a wrap of a join", Wrap(Join({ErrTest, coded7}), "both"), "both: Wrong Test\ncoded", kSeven,
       ErrId, 7},
  });
  for (const OwnedCase& c : cases) {
    ExpectAsTheCaseSays(c);
  }
}

// That an error `make` makes matches itself, a copy of it and what wraps it, and one made apart
// only where its kind is equal by value. Sentinels match any error with their text by Is(), so
// the errors made wrap none.
void ExpectItself(std::string_view name, const Error& err) {
  static constexpr SentinelError kUnrelated{"unrelated"};
  const Error copy = err;  // NOLINT(performance-unnecessary-copy-initialization): a copy
  EXPECT_TRUE(Matches(err, err)) << name;
  EXPECT_TRUE(Matches(copy, err)) << name;
  EXPECT_TRUE(Matches(Wrap(copy, "above"), err)) << name;
  EXPECT_TRUE(err->Equals(*copy)) << name;
  const std::array<ErrorRef, 2> targets{kUnrelated, err};
  EXPECT_EQ(sentinel::FirstMatch(Wrap(copy, "above"), targets).value_or(9), 1U) << name;
}
void ExpectItselfAndNoOther(std::string_view name, Error (*make)()) {
  const Error err = make();
  ExpectItself(name, err);
  // FromErrno's CodeErrors are equal by their codes, as every CodeError is.
  const bool equal_by_value = name == "FromErrno";
  const Error apart = make();
  EXPECT_EQ(Matches(apart, err), equal_by_value) << name;
  EXPECT_EQ(Matches(Wrap(apart, "above"), err), equal_by_value) << name;
}

// Each of the library's own errors is equal to itself alone: it matches itself, every copy of
// its Error, and what wraps it, and no error made apart from it, though made alike. A kind of the
// user's own keeps the rules it has: one without equality does not even match itself.
TEST(OwnedErrorsTest, EachOfTheLibrarysErrorsIsItselfAndNoOther) {
  struct Made {
    const char* name;
    Error (*make)();
  };
  const auto made = std::to_array<Made>({
      {"Wrap", [] { return Wrap(Coded{1}, "loading"); }},
      {"Wrap stacked on a wrap", [] { return Wrap(Wrap(Coded{1}, "inner"), "outer"); }},
      {"Describe", [] { return sentinel::Describe(Coded{1}, "user 7"); }},
      {"Join", [] { return Join(Coded{1}, Coded{2}); }},
      {"Attach", [] { return sentinel::Attach(Error(Coded{1}), 7); }},
      {"FromErrno", [] { return sentinel::FromErrno(ENOENT); }},
      {"FromCurrentException",
       [] {
         try {
           throw std::runtime_error("disk on fire");
         } catch (...) {
           return sentinel::FromCurrentException();
         }
       }},
  });
  for (const Made& m : made) {
    ExpectItselfAndNoOther(m.name, m.make);
  }
  const Error opaque = test_kinds::OpaqueError{"opaque"};
  EXPECT_FALSE(Matches(opaque, opaque));
}

TEST(OwnedErrorsTest, AConstantIsTheConstantItself) {
  const Error err = ErrId;
  EXPECT_EQ(&*err, &ErrId);
  EXPECT_EQ(Find<SentinelError>(err), &ErrId);
  EXPECT_EQ(sentinel::internal::Owner::Of(err), nullptr);
  static constexpr Coded kCoded404{404};
  const Error coded = kCoded404;
  EXPECT_EQ(Find<Coded>(coded), &kCoded404);
  EXPECT_EQ(Find<SentinelError>(Wrap(ErrId, "context")), &ErrId);
}

// A local returned by name is moved into an allocation of its own, text and all.
Error FromALocal(int code) {
  const Coded local{code};
  return local;
}
Error FromALocalSentinel() {
  std::string text = RunTime("Wrong ID");
  const SentinelError local{text};
  return local;
}

TEST(OwnedErrorsTest, ALocalReturnedByNameIsCopied) {
  const Error coded = FromALocal(9);
  EXPECT_NE(sentinel::internal::Owner::Of(coded), nullptr);
  EXPECT_EQ(Find<Coded>(coded)->Code(), 9);
  const Error sentinel = FromALocalSentinel();
  EXPECT_TRUE(Matches(sentinel, ErrId));
}

TEST(OwnedErrorsTest, ASentinelMadeAtRunTimeIsTheSentinelBothWays) {
  Error made;
  {
    std::string text = RunTime("Wrong ID");
    made = MakeError<SentinelError>(text);
    text.assign("overwritten");
  }
  EXPECT_TRUE(Matches(made, ErrId));
  EXPECT_TRUE(Matches(ErrId, made));
  EXPECT_TRUE(made->Equals(ErrId));
  EXPECT_FALSE(Matches(made, ErrTest));
  // Its own copy of the text, NULs included.
  EXPECT_EQ(MakeError<SentinelError>("a\0b")->Error(), std::string_view("a\0b", 3));
  const Error moved_in = SentinelError{"Wrong Test"};
  EXPECT_NE(moved_in->Error().data(), std::string_view("Wrong Test").data());
  EXPECT_TRUE(Matches(moved_in, ErrTest));
}

TEST(OwnedErrorsTest, CopiesShareTheValueAndMovesEmptyTheSource) {
  Error original = MakeError<Coded>(7);
  const sentinel::ErrorValue* const value = &*original;

  Error copy = original;
  EXPECT_EQ(&*copy, value);
  Error assigned = ErrTest;
  assigned = original;
  EXPECT_EQ(&*assigned, value);
  const Error& itself = assigned;
  assigned = itself;
  EXPECT_EQ(&*assigned, value);
  EXPECT_EQ(sentinel::internal::Owner::Of(original)->references.load(), 3U);

  Error moved = std::move(original);
  EXPECT_FALSE(original);  // NOLINT(bugprone-use-after-move): a moved Error is empty
  EXPECT_EQ(&*moved, value);
  assigned = ErrId;
  copy = Error{};
  EXPECT_EQ(sentinel::internal::Owner::Of(moved)->references.load(), 1U);
  EXPECT_EQ(Find<Coded>(moved)->Code(), 7);
}

// A kind of a program's own that holds the error it was caused by, and gives it back.
class Failed final : public sentinel::ErrorKind<Failed> {
 public:
  explicit Failed(sentinel::Error cause) noexcept : cause_(std::move(cause)), wrapped_{cause_} {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "failed"; }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }
  [[nodiscard]] const sentinel::Error& Cause() const noexcept { return cause_; }

 private:
  sentinel::Error cause_;
  std::array<ErrorRef, 1> wrapped_;
};

// Assigning an Error what the value it holds keeps, as unwrapping does: the value released by
// the assignment is what held the source. (ASan, and glibc's MALLOC_PERTURB_, which the test
// sets, see a read of it after it is freed.)
TEST(OwnedErrorsTest, AnErrorAssignedWhatItsOwnValueHolds) {
  Error err = Failed{MakeError<Coded>(7)};
  const auto* holder = Find<Failed>(err);
  ASSERT_NE(holder, nullptr);
  err = holder->Cause();
  const auto* coded = Find<Coded>(err);
  ASSERT_NE(coded, nullptr);
  EXPECT_EQ(coded->Code(), 7);
  EXPECT_EQ(sentinel::internal::Owner::Of(err)->references.load(), 1U);
}

TEST(OwnedErrorsTest, AChainUnwrappedLevelByLevel) {
  Error chain = Failed{Error(Failed{Wrap(Coded{8}, "innermost")})};
  for (int unwrapped = 0; unwrapped < 2; ++unwrapped) {
    const auto* failed = Find<Failed>(chain);
    ASSERT_NE(failed, nullptr);
    chain = failed->Cause();
  }
  EXPECT_EQ(Printed(chain), "innermost: coded");
}

TEST(OwnedErrorsTest, AnErrorAssignedTheConstantItsOwnValueHolds) {
  Error constant_inside = Failed{ErrTest};
  const auto* failed = Find<Failed>(constant_inside);
  ASSERT_NE(failed, nullptr);
  constant_inside = failed->Cause();
  EXPECT_EQ(&*constant_inside, &ErrTest);
}

// A loop made by a hand-made error `h`, which wraps `back_to`, searched from `examined`.
struct LoopThroughWraps {
  const char* loop = "";
  ErrorRef back_to;
  ErrorRef examined;
  bool reaches_attachment = false;
};

// The searches from the loop's `examined` end, answer as they should, and ask `h` once.
void ExpectSearchesEnd(const LoopThroughWraps& loop, std::array<ErrorRef, 1>& h_wraps,
                       std::string& visits, ErrorRef h) {
  h_wraps[0] = loop.back_to;
  visits.clear();
  EXPECT_FALSE(Matches(loop.examined, ErrId)) << loop.loop;
  EXPECT_EQ(visits, "h ") << loop.loop;
  EXPECT_EQ(Find<test_kinds::WrappingError>(loop.examined), &*h) << loop.loop;
  EXPECT_EQ(Find<Coded>(loop.examined), nullptr) << loop.loop;
  EXPECT_EQ(Find<int>(loop.examined) != nullptr, loop.reaches_attachment) << loop.loop;
}

// A search through a hand-made kind whose list is made to point back up through the library's
// wraps and attachments.
TEST(OwnedErrorsTest, LoopsThroughTheLibrarysWrapsEndAndAskEachErrorOnce) {
  std::string visits;
  std::array<ErrorRef, 1> h_wraps{};
  const Error h = MakeError<test_kinds::WrappingError>(std::string_view("h"),
                                                       std::span<const ErrorRef>(h_wraps), &visits);
  const Error wrap = Wrap(h, "w");
  const Error attached = sentinel::Attach(wrap, 5);
  const Error top = Wrap(attached, "t");
  const Error other_wrap = Wrap(wrap, "other");
  for (const LoopThroughWraps& loop : {
           LoopThroughWraps{"h -> w -> h, from w", *wrap, *wrap, false},
           LoopThroughWraps{"h -> w -> h, from the top", *wrap, *top, true},
           LoopThroughWraps{"h -> the top, from the top", *top, *top, true},
           LoopThroughWraps{"h -> the attachment, from the top", *attached, *top, true},
           LoopThroughWraps{"h -> the attachment, from w", *attached, *wrap, true},
           LoopThroughWraps{"h -> a wrap of w -> w -> h, from w", *other_wrap, *wrap, false},
           LoopThroughWraps{"h -> itself, from the top", *h, *top, true},
       }) {
    ExpectSearchesEnd(loop, h_wraps, visits, *h);
  }
}

// A kind that says it wraps only errors made before it, and is made to wrap in a loop.
class FalselyOlder final : public sentinel::ErrorKind<FalselyOlder> {
 public:
  static constexpr bool kSentinelWrapsOnlyOlder = true;
  explicit FalselyOlder(std::span<const ErrorRef> wrapped) noexcept : wrapped_(wrapped) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "falsely older"; }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

 private:
  std::span<const ErrorRef> wrapped_;
};

// Searches through a loop of such errors end, with the answers of a search that looks back.
TEST(OwnedErrorsTest, AKindThatDeclaresFalselyThatItWrapsOnlyOlderErrorsIsSearchedRight) {
  std::array<ErrorRef, 1> itself_wraps{};
  const FalselyOlder itself{itself_wraps};
  itself_wraps[0] = itself;
  EXPECT_FALSE(Matches(itself, ErrId));
  EXPECT_EQ(Find<Coded>(itself), nullptr);

  // first -> second -> first, and second also wraps a Coded and ErrTest.
  const Coded coded{4};
  std::array<ErrorRef, 1> first_wraps{};
  std::array<ErrorRef, 3> second_wraps{};
  const FalselyOlder first{first_wraps};
  const FalselyOlder second{second_wraps};
  first_wraps[0] = second;
  second_wraps = {first, coded, ErrTest};
  EXPECT_FALSE(Matches(first, ErrId));
  EXPECT_TRUE(Matches(first, ErrTest));
  EXPECT_EQ(Find<Coded>(first), &coded);
  EXPECT_EQ(Find<FalselyOlder>(second), &second);
}

TEST(OwnedErrorsTest, ALongChainOfAKindThatDeclaresFalselyThatItWrapsOnlyOlderErrorsEnds) {
  // A chain of them far longer than a short chain, whose last comes back to one in it: followed
  // without a table of what it reached, and still found to loop; and, ending in ErrTest instead,
  // followed to its end.
  constexpr std::size_t kChain = 100;
  std::array<std::array<ErrorRef, 1>, kChain> links{};
  std::vector<FalselyOlder> chain;
  chain.reserve(kChain);
  for (std::size_t i = 0; i < kChain; ++i) {
    chain.emplace_back(links.at(i));
  }
  for (const std::size_t back_to : {std::size_t{0}, std::size_t{1}, std::size_t{37}, kChain - 1}) {
    for (std::size_t i = 0; i + 1 < kChain; ++i) {
      links.at(i)[0] = chain.at(i + 1);
    }
    links.back()[0] = chain.at(back_to);
    EXPECT_FALSE(Matches(chain.front(), ErrId)) << back_to;
    EXPECT_EQ(Find<Coded>(chain.front()), nullptr) << back_to;
  }
  links.back()[0] = ErrTest;
  EXPECT_TRUE(Matches(chain.front(), ErrTest));
  EXPECT_FALSE(Matches(chain.front(), ErrId));
}

// The count of the Errors that share a value goes past what 32 bits hold.
TEST(OwnedErrorsTest, TheCountOfCopiesDoesNotWrap) {
  const Error err = MakeError<Coded>(7);
  auto& references = sentinel::internal::Owner::Of(err)->references;
  constexpr std::uint64_t kPast32Bits = std::uint64_t{1} << 32U;
  references.store(kPast32Bits - 1);
  {
    const Error copy = err;  // NOLINT(performance-unnecessary-copy-initialization): counted
    EXPECT_EQ(references.load(), kPast32Bits);
  }
  EXPECT_EQ(references.load(), kPast32Bits - 1);
  references.store(1);
}

// MakeError<SentinelError>(args) has the text that SentinelError(args) has, whatever the args: a
// buffer's text ends at its first NUL, and nothing past it is kept.
TEST(OwnedErrorsTest, MakeErrorOfASentinelHasTheTextOfTheSentinel) {
  // NOLINTBEGIN(*-avoid-c-arrays): the arrays are what is tested
  char buffer[16] = "Wrong ID";
  buffer[10] = 'x';  // stale bytes past the NUL
  const char const_buffer[16] = "Wrong ID";
  // NOLINTEND(*-avoid-c-arrays)
  const std::string text = RunTime("Wrong ID");
  const char* const pointer = text.c_str();
  const SentinelError sentinel{"Wrong ID"};
  struct Made {
    const char* name = "";
    Error made;
    std::string_view expected;
  };
  const auto cases = std::to_array<Made>({
      {"a literal", MakeError<SentinelError>("a\0b"), std::string_view("a\0b", 3)},
      {"a buffer", MakeError<SentinelError>(buffer), SentinelError{buffer}.Error()},
      {"a const buffer", MakeError<SentinelError>(const_buffer),
       SentinelError{const_buffer}.Error()},
      {"a std::string", MakeError<SentinelError>(text), SentinelError{text}.Error()},
      {"a temporary std::string", MakeError<SentinelError>(RunTime("Wrong ID")), "Wrong ID"},
      {"a pointer", MakeError<SentinelError>(pointer), SentinelError{pointer}.Error()},
      {"a SentinelError", MakeError<SentinelError>(sentinel), sentinel.Error()},
  });
  for (const Made& c : cases) {
    EXPECT_EQ(c.made->Error(), c.expected) << c.name;
  }
  EXPECT_EQ(cases[1].made->Error(), "Wrong ID");
  EXPECT_TRUE(Matches(cases[1].made, ErrId));
  EXPECT_EQ(cases[2].made->Error().size(), 15U);  // a const array is taken as a literal is
}

// How many of `errors` match ErrId, counted over `rounds` rounds, each error copied and
// dropped as it is matched.
int MatchedOverRounds(const std::vector<Error>& errors, int rounds) {
  int matched = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const Error& err : errors) {
      const Error copy = err;  // NOLINT(performance-unnecessary-copy-initialization): tested
      matched += Matches(copy, ErrId) ? 1 : 0;
    }
  }
  return matched;
}

TEST(OwnedErrorsTest, ErrorsKeptInAVectorAndHandedBetweenThreads) {
  constexpr int kErrors = 64;
  constexpr int kRounds = 100;
  std::vector<Error> kept;
  kept.reserve(kErrors);
  for (int i = 0; i < kErrors; ++i) {
    kept.push_back(i % 2 == 0 ? MakeError<Coded>(i) : Wrap(ErrId, "item " + std::to_string(i)));
  }
  kept.reserve(kept.capacity() * 2);  // moved to new storage, and still the same errors

  std::array<int, 4> matched{};
  std::vector<std::thread> threads;
  threads.reserve(matched.size());
  for (int& count : matched) {
    threads.emplace_back([copies = kept, &count] { count = MatchedOverRounds(copies, kRounds); });
  }
  kept.clear();  // the threads' copies keep every value alive
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const int count : matched) {
    EXPECT_EQ(count, kErrors / 2 * kRounds);
  }

  Error handed_back;
  std::thread worker([&handed_back] { handed_back = Wrap(Coded{5}, "in a worker"); });
  worker.join();
  EXPECT_EQ(Printed(handed_back), "in a worker: coded");
  EXPECT_EQ(Find<Coded>(handed_back)->Code(), 5);
}

// Every error prints as its text: a handle, an Error, a constant, and the value an Error holds.
TEST(OwnedErrorsTest, PrintsEveryErrorAsItsText) {
  const Error wrapped = Wrap(ErrId, "a");
  std::ostringstream out;
  out << ErrorRef{} << "|" << ErrorRef{ErrTest} << "|" << wrapped << "|" << ErrId << "|" << *wrapped
      << "|" << Coded{7} << "|" << Error{};
  EXPECT_EQ(out.str(), "<no error>|Wrong Test|a: Wrong ID|Wrong ID|a: Wrong ID|coded|<no error>");
}

#if defined(__cpp_lib_format)
TEST(OwnedErrorsTest, FormatsAsAString) {
  const Error wrapped = Wrap(ErrId, "a");
  EXPECT_EQ(std::format("[{}] [{:>10}] [{}] [{}] [{:<7}]", wrapped, ErrorRef{ErrTest}, Error{},
                        *wrapped, Coded{7}),
            "[a: Wrong ID] [Wrong Test] [<no error>] [a: Wrong ID] [coded  ]");
}
#endif

}  // namespace
