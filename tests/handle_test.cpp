// Handle() and TryHandle(): which handler is called, with what, in one search of the error; and
// the data that handlers most often take.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "sentinel/handle.h"
#include "test_kinds.h"

namespace {

using sentinel::Error;
using sentinel::Matching;
using test_kinds::Coded;

inline constexpr sentinel::SentinelError kNotFound{"not found"};
inline constexpr sentinel::SentinelError kDenied{"denied"};
inline constexpr sentinel::SentinelError kBusy{"busy"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};

// Which of three handlers Handle() calls: each asks for more than the one after it, so each
// error is taken by the first whose every parameter it has.
TEST(HandleTest, TheFirstHandlerWhoseParametersAreAllServedIsCalled) {
  struct Case {
    const char* name;
    Error err;
    int handler;
  };
  const std::vector<Case> cases{
      {"all three", sentinel::Attach(sentinel::Wrap(Coded{7}, "loading"), sentinel::FileName{"/x"}),
       1},
      {"the kind without the file", sentinel::Wrap(Coded{7}, "loading"), 2},
      {"the sentinel, deep",
       sentinel::Wrap(sentinel::Wrap(sentinel::Join(kBusy, kNotFound), "a"), "b"), 3},
      {"the file without the kind", sentinel::Attach(kBusy, sentinel::FileName{"/x"}), 4},
      {"the file with the kind's sentinel", sentinel::Attach(kNotFound, sentinel::FileName{"/y"}),
       3},
  };
  for (const Case& c : cases) {
    const int called = sentinel::Handle(
        c.err,
        [](const Coded& coded, const sentinel::FileName& file) {
          return coded.Code() == 7 && file.value == "/x" ? 1 : -1;
        },
        [](const Coded& coded) { return coded.Code() == 7 ? 2 : -2; },
        [](Matching<kNotFound> matched) {
          return matched.Matched()->Error() == "not found" ? 3 : -3;
        },
        [](const sentinel::FileName& /*file*/) { return 4; }, [] { return 5; });
    EXPECT_EQ(called, c.handler) << c.name;
  }
  EXPECT_EQ(sentinel::Handle(
                Error(kDenied), [](Matching<kNotFound>) { return 1; }, [] { return 5; }),
            5);
}

// Each parameter gets the nearest of what it asks for, all from one error.
TEST(HandleTest, EachParameterIsServedTheNearestOfWhatItAsksFor) {
  const Error err =
      sentinel::Attach(sentinel::Join(sentinel::Attach(Coded{2}, std::string("deep")), Coded{1}),
                       std::string("near"));
  const std::string served = sentinel::Handle(
      err,
      [](const Coded& coded, const std::string& text, Matching<kNotFound, kBusy>) {
        return "wrong " + std::to_string(coded.Code()) + text;
      },
      [](const Coded& coded, const std::string& text, sentinel::ErrorRef whole) {
        return std::to_string(coded.Code()) + " " + text + " " + std::string(whole->Error());
      },
      [] { return std::string("none"); });
  // Coded{1} is two wraps down, Coded{2} three; the nearer text is attached at the top.
  EXPECT_EQ(served, "1 near coded\ncoded");
}

// A `const T*` parameter never keeps its handler from being called: null where there is none.
TEST(HandleTest, AnOptionalParameterIsNullWhereTheErrorHasNone) {
  const auto code_of = [](const Error& err) {
    return sentinel::Handle(err, [](const Coded* coded, const sentinel::FileName* file) {
      return (coded != nullptr ? coded->Code() : 0) + (file != nullptr ? 100 : 0);
    });
  };
  EXPECT_EQ(code_of(sentinel::Attach(Coded{3}, sentinel::FileName{"/x"})), 103);
  EXPECT_EQ(code_of(Error(kBusy)), 0);
}

// An empty error calls no handler, and gives the result value-initialised.
TEST(HandleTest, AnEmptyErrorCallsNoHandler) {
  int calls = 0;
  EXPECT_EQ(sentinel::Handle(Error(), [&calls] { return ++calls; }), 0);
  sentinel::Handle(sentinel::ErrorRef(), [&calls](sentinel::ErrorRef) { ++calls; });
  EXPECT_EQ(calls, 0);
  // Handlers that return nothing need not take every error.
  sentinel::Handle(Error(kBusy), [&calls](Matching<kNotFound>) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// A borrowed error is handled as an owned one is, a constant among them.
TEST(HandleTest, ABorrowedErrorIsHandled) {
  EXPECT_TRUE(sentinel::Handle(
      kNotFound, [](Matching<kNotFound>) { return true; },
      [](sentinel::ErrorRef) { return false; }));
  static constexpr Coded kCoded{9};
  EXPECT_EQ(sentinel::Handle(
                // NOLINTNEXTLINE(performance-unnecessary-value-param): taken by value on purpose
                kCoded, [](Coded coded) { return coded.Code(); }, [] { return 0; }),
            9);
}

// An errno is served from an attached Errno, and from the CodeError of an errno value, which
// also matches its condition.
TEST(HandleTest, AnErrnoIsServedByTheCodeErrorOfAnErrnoValue) {
  const auto number_of = [](const Error& err) {
    return sentinel::Handle(
        err, [](Matching<kNoSuchFile>, const sentinel::Errno& number) { return -number.value; },
        [](const sentinel::Errno& number) { return number.value; }, [] { return 0; });
  };
  EXPECT_EQ(number_of(sentinel::FromErrno(ENOENT)), -ENOENT);
  EXPECT_EQ(number_of(sentinel::Wrap(sentinel::FromErrno(EACCES), "open")), EACCES);
  EXPECT_EQ(number_of(sentinel::Attach(kBusy, sentinel::Errno{EIO})), EIO);
  EXPECT_EQ(number_of(sentinel::FromErrorCode(std::make_error_code(std::future_errc::no_state))),
            0);
}

TEST(HandleTest, TheLibrarysDataPrintAsTheirValues) {
  const Error err = sentinel::Attach(sentinel::Attach(kBusy, sentinel::Errno{EACCES}),
                                     sentinel::FileName{"/etc/x"});
  const std::string verbose = sentinel::Verbose(err).Text();
  const std::string text = std::generic_category().message(EACCES);
  EXPECT_NE(verbose.find("= " + std::to_string(EACCES) + ", \"" + text + '"'), std::string::npos)
      << verbose;
  EXPECT_NE(verbose.find("= /etc/x"), std::string::npos) << verbose;
}

// One search serves every handler, however many errors the error reaches: a loop ends it, and a
// graph past the errors kept in place is searched all the same.
TEST(HandleTest, ALoopAndALargeGraphAreSearchedOnce) {
  std::array<sentinel::ErrorRef, 1> to_second{};
  std::array<sentinel::ErrorRef, 1> to_first{};
  const test_kinds::WrappingError first("first", to_second);
  const test_kinds::WrappingError second("second", to_first);
  to_second[0] = second;
  to_first[0] = first;
  EXPECT_EQ(sentinel::Handle(
                sentinel::ErrorRef(first), [](const Coded&) { return 1; },
                [](const test_kinds::WrappingError& nearest) {
                  return nearest.Error() == "first" ? 2 : -2;
                },
                [] { return 0; }),
            2);
  std::vector<Error> many;
  many.reserve(1001);
  for (int i = 0; i < 1000; ++i) {
    many.push_back(sentinel::Attach(kBusy, i));
  }
  many.push_back(Coded{5});
  const Error joined = sentinel::Join(many);
  EXPECT_EQ(
      sentinel::Handle(
          joined, [](const Coded& coded, const int& index) { return coded.Code() * 10000 + index; },
          [] { return -1; }),
      50000);
}

// TryHandle() with the handlers below: the body's value where it succeeds, and the handlers'
// answer for what it returns as a failure or throws.
template <class Body>
int TryWithHandlers(Body body) {
  return sentinel::TryHandle(
      body, [](Matching<kNotFound>) { return 1; },
      [](Matching<kNoSuchFile>, const sentinel::ExceptionType& type) {
        return type.value == "std::system_error" ? 2 : -2;
      },
      [](const sentinel::ExceptionError& thrown) { return thrown.Error() == "boom" ? 3 : 6; },
      [](const Error& err) {
        return sentinel::Matches(err, sentinel::kFailureWithoutError) ? 4 : 5;
      });
}

TEST(TryHandleTest, WhatTheBodyThrowsGoesToTheHandlers) {
  EXPECT_EQ(TryWithHandlers([] { return 7; }), 7);
  EXPECT_EQ(TryWithHandlers([]() -> int { throw std::runtime_error("boom"); }), 3);
  EXPECT_EQ(TryWithHandlers([]() -> int {
              throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
            }),
            2);
  EXPECT_EQ(TryWithHandlers([]() -> int {
              sentinel::ThrowIfError(Error(kNotFound));
              return 0;
            }),
            1);
  EXPECT_EQ(TryWithHandlers([]() -> int { throw 3; }), 6);
}

// A body that gives an Error: the handlers' result, value-initialised where it succeeds; and one
// that gives nothing is run.
TEST(TryHandleTest, ABodysErrorGoesToTheHandlers) {
  EXPECT_EQ(TryWithHandlers([] { return Error(); }), 0);
  EXPECT_EQ(TryWithHandlers([] { return Error(kNotFound); }), 1);
  EXPECT_EQ(TryWithHandlers([] { return Error(kBusy); }), 5);
  int ran = 0;
  sentinel::TryHandle([&ran] { ++ran; }, [](sentinel::ErrorRef) {});
  EXPECT_EQ(ran, 1);
}

}  // namespace
