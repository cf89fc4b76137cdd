// Stack traces: captured where an error begins a failure while they are turned on, kept in the
// error's own allocation, named where they are printed, and nowhere else.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "sentinel/telemetry.h"
#include "sentinel/visit.h"

// Named, not in an unnamed namespace, and exported with the program's symbols, so that the
// platform names them in a trace.
namespace stack_trace_test {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

struct Failed final : sentinel::ErrorKind<Failed> {
  [[nodiscard]] std::string_view Error() const noexcept override { return "failed"; }
};
// A kind aligned beyond what operator new gives, whose traced block is aligned for it.
struct alignas(64) Aligned final : sentinel::ErrorKind<Aligned> {
  [[nodiscard]] std::string_view Error() const noexcept override { return "aligned"; }
};

[[gnu::noinline]] sentinel::Error MakeTheFailure() { return sentinel::MakeError<Failed>(); }
[[gnu::noinline]] sentinel::Error DescribeTheConstant() {
  return sentinel::Describe(kNotFound, "user 7");
}
[[gnu::noinline]] sentinel::Error AttachToTheConstant() {
  return sentinel::Attach(sentinel::Error(kNotFound), 7);
}
[[gnu::noinline]] sentinel::Error MakeTheAligned() { return sentinel::MakeError<Aligned>(); }
[[gnu::noinline]] sentinel::Error FailToOpen() { return sentinel::FromErrno(2); }

}  // namespace stack_trace_test

namespace {

using stack_trace_test::kNotFound;

// Stack traces turned on for one test, and off again after it.
class StackTraces : public ::testing::Test {
 protected:
  void SetUp() override { was_on_ = sentinel::CaptureStackTraces(true); }
  void TearDown() override { sentinel::CaptureStackTraces(was_on_); }

 private:
  bool was_on_ = false;
};

bool Names(std::string_view trace, std::string_view function) {
  return trace.find(function) != std::string_view::npos;
}

TEST_F(StackTraces, NameTheFunctionThatMadeEachKindOfOrigin) {
  struct Origin {
    sentinel::Error err;
    std::string_view function;
  };
  const std::vector<Origin> origins{
      {stack_trace_test::MakeTheFailure(), "MakeTheFailure"},
      {stack_trace_test::DescribeTheConstant(), "DescribeTheConstant"},
      {stack_trace_test::AttachToTheConstant(), "AttachToTheConstant"},
      {stack_trace_test::MakeTheAligned(), "MakeTheAligned"},
      {stack_trace_test::FailToOpen(), "FailToOpen"},
  };
  for (const auto& origin : origins) {
    const std::string trace = sentinel::StackTraceText(origin.err);
    EXPECT_TRUE(Names(trace, origin.function)) << origin.function << " not in\n" << trace;
    EXPECT_EQ(trace.rfind("#0 0x", 0), 0U) << trace;
  }
}

// A failure wrapped and given a value: the trace is the failure's, at depth 1 of the walk.
sentinel::Error WrappedFailure() {
  return sentinel::Attach(sentinel::Wrap(stack_trace_test::MakeTheFailure(), "loading"), 7);
}

TEST_F(StackTraces, AreKeptByTheFailureAloneAndGivenByVisit) {
  const sentinel::Error err = WrappedFailure();
  EXPECT_EQ(sentinel::StackTraceText(err), "") << "a wrap and an attachment of a failure add none";
  std::vector<std::string> traces;
  sentinel::Visit(err,
                  [&](const sentinel::VisitedError& e) { traces.emplace_back(e.stack_trace); });
  ASSERT_EQ(traces.size(), 2U);
  EXPECT_EQ(traces[0], "");
  EXPECT_TRUE(Names(traces[1], "MakeTheFailure")) << traces[1];
}

TEST_F(StackTraces, AreWrittenBelowTheirErrorInTheVerboseForm) {
  const std::string verbose = sentinel::Verbose(WrappedFailure()).Text();
  // The failure is at depth 2, and its frames two levels deeper still.
  EXPECT_NE(verbose.find("\n        #0 0x"), std::string::npos) << verbose;
  EXPECT_TRUE(Names(verbose, "MakeTheFailure")) << verbose;
}

TEST_F(StackTraces, AreListsInJsonAndTheExceptionsStacktraceAttribute) {
  const sentinel::Error err = WrappedFailure();
  const std::string json = sentinel::JsonText(err);
  EXPECT_NE(json.find(R"("stack_trace":null)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("stack_trace":["#0 0x)"), std::string::npos) << json;
  const std::vector<sentinel::Attribute> attributes = sentinel::ExceptionAttributes(err);
  ASSERT_GE(attributes.size(), 3U);
  EXPECT_EQ(attributes[2].key, "exception.stacktrace");
  EXPECT_TRUE(Names(attributes[2].value, "MakeTheFailure")) << attributes[2].value;
}

TEST(StackTracesOff, AreNotCapturedAndNothingElseChanges) {
  ASSERT_FALSE(sentinel::CaptureStackTraces(false)) << "off unless turned on";
  const sentinel::Error err = stack_trace_test::MakeTheFailure();
  EXPECT_EQ(sentinel::StackTraceText(err), "");
  EXPECT_EQ(sentinel::Verbose(err).Text().find('#'), std::string::npos);
  EXPECT_NE(sentinel::JsonText(err).find(R"("stack_trace":null)"), std::string::npos);
  EXPECT_EQ(sentinel::StackTraceText(sentinel::Error(kNotFound)), "");
  EXPECT_EQ(sentinel::StackTraceText(sentinel::Error()), "");
}

TEST_F(StackTraces, AreKeptByErrorsMadeWhileOnAfterTheyAreTurnedOff) {
  const sentinel::Error made_while_on = stack_trace_test::MakeTheFailure();
  sentinel::CaptureStackTraces(false);
  EXPECT_NE(sentinel::StackTraceText(made_while_on), "");
  EXPECT_EQ(sentinel::Find<stack_trace_test::Failed>(made_while_on), &*made_while_on);
}

}  // namespace
