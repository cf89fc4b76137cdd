// Errors formatted by fmt and logged by spdlog: "{}" the text, with a string's options, and "{:v}"
// the verbose form, for an Error, an ErrorRef and a kind's value alike.

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include "sentinel/fmt.h"
#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"

namespace {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

TEST(FmtAdapter, FormatsTheTextWithAStringsOptions) {
  const sentinel::Error err = sentinel::Wrap(kNotFound, "loading config");
  EXPECT_EQ(fmt::format("{}", err), "loading config: not found");
  EXPECT_EQ(fmt::format("{}", sentinel::ErrorRef(err)), "loading config: not found");
  EXPECT_EQ(fmt::format("{}", kNotFound), "not found");
  EXPECT_EQ(fmt::format("[{:>12}]", kNotFound), "[   not found]");
  EXPECT_EQ(fmt::format("[{:.3}]", err), "[loa]");
  EXPECT_EQ(fmt::format("{}", sentinel::Error()), "<no error>");
  // A text is written as its bytes, a line feed too: only the verbose form escapes.
  EXPECT_EQ(fmt::format("{}", sentinel::SentinelError("a\nb")), "a\nb");
}

TEST(FmtAdapter, FormatsTheVerboseFormAsVerboseWritesIt) {
  const sentinel::Error err =
      sentinel::Attach(sentinel::Wrap(sentinel::FromErrno(2), "open /x"), std::string("ctx"));
  EXPECT_EQ(fmt::format("{:v}", err), sentinel::Verbose(err).Text());
  EXPECT_EQ(fmt::format("{:v}", sentinel::ErrorRef(err)),
            sentinel::Verbose(sentinel::ErrorRef(err)).Text());
  EXPECT_EQ(fmt::format("{:v}", kNotFound), "sentinel::SentinelError \"not found\"");
  EXPECT_EQ(fmt::format("{:v}", sentinel::Error()), "<no error>");
  EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime("{:v>8}"), err)), fmt::format_error);
}

TEST(FmtAdapter, SpdlogLogsAnErrorsTextAndVerboseForm) {
  std::ostringstream lines;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(lines);
  spdlog::logger logger("errors", sink);
  logger.set_pattern("%l %v");
  const sentinel::Error err = sentinel::Wrap(kNotFound, "user 7");
  logger.error("lookup failed: {}", err);
  logger.warn("details: {:v}", sentinel::Wrap(kNotFound, "again"));
  logger.flush();
  const std::string logged = lines.str();
  EXPECT_EQ(logged.substr(0, logged.find('\n') + 1), "error lookup failed: user 7: not found\n");
  const std::string second = logged.substr(logged.find('\n') + 1);
  EXPECT_EQ(second.rfind("warning details: sentinel::Wrap \"again\"", 0), 0U) << second;
  EXPECT_NE(second.find("\n  sentinel::SentinelError \"not found\"\n"), std::string::npos)
      << second;
}

}  // namespace
