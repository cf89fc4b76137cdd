// What becomes of failures that would otherwise go unnoticed. In every build, a failure reported
// without an error holds one that says so, and is reported. In a checked build, a failure
// dropped without having been looked at is reported, once; in an unchecked one, never. Built
// twice, with and without NDEBUG, which decides SENTINEL_CHECKED; EXPECT_CHECKED says which.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "recorded_reports.h"
#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "test_kinds.h"

static_assert(SENTINEL_CHECKED == EXPECT_CHECKED, "NDEBUG decides SENTINEL_CHECKED");

namespace {

using sentinel::Error;
using sentinel::Misuse;
using test_reports::RecordedReports;
using test_reports::Report;

inline constexpr sentinel::SentinelError kNotFound{"not found"};
constexpr bool kChecked = EXPECT_CHECKED != 0;

using Result = tl::expected<int, Error>;

Result HoldsNoError() { return tl::unexpected(Error()); }

// Each way of failing without an error, and what the caller gets.
Error FailOfNoError() { return sentinel::Fail(Error()); }
Result FailOfNoErrorAsExpected() { return sentinel::Fail(Error()); }
Error FailOfErrnoZero() { return sentinel::Fail(sentinel::FromErrno(0)); }
Error FailOfAMovedError() {
  Error err = sentinel::MakeError<test_kinds::Coded>(1);
  const Error moved = std::move(err);
  sentinel::Ignore(moved);
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): what is tested
  return sentinel::Fail(std::move(err));
}
Error ReturnIfErrorOfNoError() {
  SENTINEL_RETURN_IF_ERROR(HoldsNoError());
  return kNotFound;
}
Error ReturnIfErrorOfNoErrorWithContext() {
  SENTINEL_RETURN_IF_ERROR(HoldsNoError(), "reading");
  return kNotFound;
}
Result AssignOrReturnOfNoError() {
  SENTINEL_ASSIGN_OR_RETURN(const int value, HoldsNoError());
  return value;
}
Result AssignOrReturnOfNoErrorWithContext() {
  SENTINEL_ASSIGN_OR_RETURN(const int value, HoldsNoError(), "reading");
  return value;
}
Error ExceptionOfNoError() { return sentinel::ErrorException(Error()).error(); }
Error CurrentExceptionOutsideACatch() { return sentinel::FromCurrentException(); }

Error ErrorOf(const Result& result) { return result.has_value() ? Error() : result.error(); }

TEST(EmptyFailureTest, EverySiteGivesAnErrorThatSaysSoAndReportsIt) {
  struct Site {
    const char* name;
    std::function<Error()> fail;
  };
  const auto sites = std::to_array<Site>({
      {"Fail", FailOfNoError},
      {"Fail into an expected", [] { return ErrorOf(FailOfNoErrorAsExpected()); }},
      {"Fail of FromErrno(0)", FailOfErrnoZero},
      {"Fail of a moved-from Error", FailOfAMovedError},
      {"SENTINEL_RETURN_IF_ERROR", ReturnIfErrorOfNoError},
      {"SENTINEL_RETURN_IF_ERROR with context", ReturnIfErrorOfNoErrorWithContext},
      {"SENTINEL_ASSIGN_OR_RETURN", [] { return ErrorOf(AssignOrReturnOfNoError()); }},
      {"SENTINEL_ASSIGN_OR_RETURN with context",
       [] { return ErrorOf(AssignOrReturnOfNoErrorWithContext()); }},
      {"ErrorException", ExceptionOfNoError},
      {"FromCurrentException outside a catch", CurrentExceptionOutsideACatch},
  });
  for (const Site& site : sites) {
    RecordedReports recorded;
    const Error err = site.fail();
    EXPECT_TRUE(sentinel::Matches(err, sentinel::kFailureWithoutError)) << site.name;
    EXPECT_EQ(err ? err->Error() : "", "a failure was reported without an error") << site.name;
    const std::vector<Report> reports = recorded.Take();
    ASSERT_EQ(reports.size(), 1U) << site.name;
    EXPECT_EQ(reports[0].misuse, Misuse::kEmptyFailure) << site.name;
#if defined(__cpp_lib_source_location)
    // Where it happened: in this file, at the call of the function named or of the macro.
    const sentinel::SourceLocation* const where = sentinel::SourceOf(err);
    ASSERT_NE(where, nullptr) << site.name;
    EXPECT_NE(std::string_view(where->FileName()).find("failure_rules_test.cpp"),
              std::string_view::npos)
        << site.name << ": " << where->FileName();
    EXPECT_NE(reports[0].verbose.find("failure_rules_test.cpp"), std::string::npos)
        << reports[0].verbose;
#endif
  }
}

// What the program is told where no handler is set: the same in every build.
TEST(EmptyFailureDeathTest, TheDefaultReportSaysSoAndAborts) {
  EXPECT_DEATH(static_cast<void>(FailOfNoError()),
               "a failure was reported without an error:\nsentinel::Describe");
}

// Each way of making a failure, dropped unread: reported in a checked build, with where it was
// made, and never in an unchecked one.
Error Made() { return sentinel::MakeError<test_kinds::Coded>(1); }
Error Passed() {
  SENTINEL_RETURN_IF_ERROR(Made(), "passing on");
  return {};
}
Result PassedToAnExpected() {
  SENTINEL_ASSIGN_OR_RETURN(const int value, Result(sentinel::Fail(Made())));
  return value;
}

TEST(UncheckedTest, AFailureDroppedUnreadIsReportedInCheckedBuildsOnly) {
  struct Way {
    const char* name;
    std::function<Error()> make;
    std::string_view said;  // in the report
  };
  const auto ways = std::to_array<Way>({
      {"MakeError", Made, "test_kinds::Coded \"coded\""},
      {"a value moved in", [] { return Error(test_kinds::Coded{2}); }, "test_kinds::Coded"},
      {"Wrap", [] { return sentinel::Wrap(kNotFound, "finding"); }, "sentinel::Wrap \"finding\""},
      {"Describe", [] { return sentinel::Describe(kNotFound, "no user 7"); },
       "sentinel::Describe \"no user 7\""},
      {"Join", [] { return sentinel::Join(kNotFound, sentinel::ErrId); }, "sentinel::Join"},
      {"Attach", [] { return sentinel::Attach(kNotFound, 7); }, "sentinel::Attach = 7"},
      {"FromErrno", [] { return sentinel::FromErrno(ENOENT); }, "sentinel::CodeError"},
      {"FromErrorCode",
       [] { return sentinel::FromErrorCode(std::make_error_code(std::errc::timed_out)); },
       "sentinel::CodeError"},
      {"Fail of a constant", [] { return Error(sentinel::Fail(kNotFound)); },
       "sentinel::SentinelError \"not found\""},
      {"Fail of an error that was looked at",
       [] {
         Error err = Made();
         static_cast<void>(static_cast<bool>(err));
         return Error(sentinel::Fail(std::move(err)));
       },
       "test_kinds::Coded"},
      {"a macro passing it on", Passed, "sentinel::Wrap \"passing on\""},
      {"an expected's error, moved out",
       [] {
         Result result = PassedToAnExpected();
         return std::move(result).error();
       },
       "test_kinds::Coded"},
  });
  for (const Way& way : ways) {
    RecordedReports recorded;
    {
      const Error err = way.make();  // the function's own copy is moved or elided into this one
    }
    const std::vector<Report> reports = recorded.Take();
    ASSERT_EQ(reports.size(), kChecked ? 1U : 0U) << way.name;
    if (kChecked) {
      EXPECT_EQ(reports[0].misuse, Misuse::kUnchecked) << way.name;
      EXPECT_NE(reports[0].verbose.find(way.said), std::string::npos)
          << way.name << ": " << reports[0].verbose;
#if defined(__cpp_lib_source_location)
      // Where it was made, but for a constant, which is made by no call.
      EXPECT_EQ(reports[0].verbose.find("failure_rules_test.cpp") != std::string::npos,
                way.said.find("SentinelError") == std::string_view::npos)
          << way.name << ": " << reports[0].verbose;
#endif
    }
  }
}

// Each way of looking at a failure, after which dropping it says nothing.
void LookByTesting(const Error& err) { EXPECT_TRUE(err); }
void LookByMatching(const Error& err) { EXPECT_FALSE(sentinel::Matches(err, kNotFound)); }
void LookByFirstMatch(const Error& err) {
  const std::array<sentinel::ErrorRef, 1> targets{kNotFound};
  EXPECT_FALSE(sentinel::FirstMatch(err, targets));
}
void LookByFinding(const Error& err) { EXPECT_NE(sentinel::Find<test_kinds::Coded>(err), nullptr); }
void LookByPrinting(const Error& err) {
  std::ostringstream out;
  out << err;
  EXPECT_EQ(out.str(), "coded");
}
void LookByTheVerboseForm(const Error& err) { EXPECT_FALSE(sentinel::Verbose(err).Text().empty()); }
void LookBySourceOf(const Error& err) { static_cast<void>(sentinel::SourceOf(err)); }
void LookByArrow(const Error& err) { EXPECT_EQ(err->Error(), "coded"); }
void LookByStar(const Error& err) { EXPECT_EQ((*err).Error(), "coded"); }
void LookByKeepingACopy(const Error& err) { static const std::vector<Error> kept{err}; }
void LookByJoining(const Error& err) { EXPECT_TRUE(sentinel::Join(err, kNotFound)); }
void LookByIgnoring(const Error& err) { sentinel::Ignore(err); }

TEST(UncheckedTest, AFailureLookedAtIsDroppedQuietly) {
  struct Look {
    const char* name;
    void (*look)(const Error& err);
  };
  const auto looks = std::to_array<Look>({
      {"operator bool", LookByTesting},
      {"Matches", LookByMatching},
      {"FirstMatch", LookByFirstMatch},
      {"Find", LookByFinding},
      {"printing", LookByPrinting},
      {"the verbose form", LookByTheVerboseForm},
      {"SourceOf", LookBySourceOf},
      {"->", LookByArrow},
      {"*", LookByStar},
      {"a copy, kept", LookByKeepingACopy},
      {"Join", LookByJoining},
      {"Ignore", LookByIgnoring},
  });
  for (const Look& look : looks) {
    RecordedReports recorded;
    {
      const Error err = Made();
      look.look(err);
    }
    EXPECT_EQ(recorded.Take().size(), 0U) << look.name;
  }
}

// An error kept by another error is passed on, and only the one that keeps it is reported: a
// Wrap()'s cause, a Join()'s errors, an attachment's, and a kind's member.
// Made in place, with MakeError(), since its list views its own member.
class RequestFailed final : public sentinel::ErrorKind<RequestFailed> {
 public:
  explicit RequestFailed(sentinel::Error cause) noexcept
      : cause_(std::move(cause)), wrapped_{cause_} {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "request failed"; }
  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return wrapped_;
  }

 private:
  sentinel::Error cause_;
  std::array<sentinel::ErrorRef, 1> wrapped_;
};

TEST(UncheckedTest, OnlyTheErrorThatKeepsTheOthersIsReported) {
  struct Keeper {
    const char* name;
    std::function<Error()> make;
  };
  const auto keepers = std::to_array<Keeper>({
      {"Wrap", [] { return sentinel::Wrap(Made(), "outer"); }},
      {"Wrap of a shared cause",
       [] {
         const Error cause = Made();
         return sentinel::Wrap(cause, "outer");
       }},
      {"Join", [] { return sentinel::Join(Made(), Made()); }},
      {"Attach", [] { return sentinel::Attach(Made(), 5); }},
      {"a kind's member", [] { return sentinel::MakeError<RequestFailed>(Made()); }},
  });
  for (const Keeper& keeper : keepers) {
    {
      RecordedReports recorded;
      const Error looked = keeper.make();
      EXPECT_TRUE(looked) << keeper.name;
      EXPECT_EQ(recorded.Take().size(), 0U) << keeper.name << ": its errors were passed on";
    }
    RecordedReports recorded;
    { const Error unread = keeper.make(); }
    EXPECT_EQ(recorded.Take().size(), kChecked ? 1U : 0U) << keeper.name;
  }
}

// An Error assigned over drops what it held: unread, that is reported too.
TEST(UncheckedTest, AFailureAssignedOverUnreadIsReported) {
  RecordedReports recorded;
  Error err = Made();
  err = Error(kNotFound);
  EXPECT_EQ(recorded.Take().size(), kChecked ? 1U : 0U);
  EXPECT_TRUE(err);
}

// A handler may keep what it is given: the failure then lives on, and is not reported again.
TEST(UncheckedTest, AReportedFailureIsReportedOnceAndMayBeKept) {
  static std::vector<Error> kept;
  const sentinel::UncheckedErrorHandler previous = sentinel::SetUncheckedErrorHandler(
      [](Misuse /*misuse*/, const Error& err) noexcept { kept.push_back(err); });
  { const Error unread = sentinel::Wrap(Made(), "kept by the handler"); }
  sentinel::SetUncheckedErrorHandler(previous);
  ASSERT_EQ(kept.size(), kChecked ? 1U : 0U);
  if (kChecked) {
    EXPECT_EQ(kept[0]->Error(), "kept by the handler: coded");
  }
  RecordedReports recorded;
  kept.clear();
  EXPECT_EQ(recorded.Take().size(), 0U);
}

// Failures dropped on several threads at once are each reported, and copies read on several
// threads at once are looked at from any of them.
TEST(UncheckedTest, ThreadsDropAndLookAtOnce) {
  RecordedReports recorded;
  constexpr int kEach = 100;
  const Error shared = Made();
  std::array<std::thread, 2> threads;
  for (std::thread& thread : threads) {
    thread = std::thread([&shared] {
      for (int i = 0; i < kEach; ++i) {
        const Error copy = shared;  // NOLINT(performance-unnecessary-copy-initialization): a look
        EXPECT_TRUE(copy);
        const Error unread = Made();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(recorded.Take().size(), kChecked ? 2U * kEach : 0U);
}

#if EXPECT_CHECKED
TEST(UncheckedDeathTest, TheDefaultReportNamesWhereTheFailureWasMadeAndAborts) {
  EXPECT_DEATH({ const Error unread = Passed(); },
               "dropped without being looked at.*\nsentinel::Wrap \"passing on\"");
}
#endif

}  // namespace
