// The status codes of errors, their HTTP statuses, and errors made again from a status.

#include <cerrno>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "sentinel/encoding.h"
#include "sentinel/owned_errors.h"
#include "sentinel/status.h"
#include "sentinel/system_errors.h"

namespace status_test {
namespace {

using namespace std::literals;
using sentinel::StatusCode;

inline constexpr sentinel::SentinelError kNoSuchUser{"no such user"};
inline constexpr sentinel::SentinelError kUnmapped{"unmapped"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
inline constexpr sentinel::Condition kTimedOut{std::errc::timed_out};

class StatusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(sentinel::RegisterTargets({kNoSuchUser, kNoSuchFile}));
    ASSERT_TRUE(sentinel::MapToStatusCode(kNoSuchUser, StatusCode::kNotFound));
    // The program's mapping comes before the library's, which says kDeadlineExceeded.
    ASSERT_TRUE(sentinel::MapToStatusCode(kTimedOut, StatusCode::kUnavailable));
  }
};

TEST_F(StatusTest, AnErrorAnswersWithTheCodeOfTheFirstMappingItMatches) {
  struct Case {
    sentinel::Error err;
    StatusCode code;
  };
  const std::vector<Case> cases = {
      {{}, StatusCode::kOk},
      {sentinel::FromErrno(ENOENT), StatusCode::kNotFound},
      {sentinel::Wrap(sentinel::FromErrno(EACCES), "opening"), StatusCode::kPermissionDenied},
      {sentinel::FromErrno(EEXIST), StatusCode::kAlreadyExists},
      {sentinel::FromErrno(ENOSPC), StatusCode::kResourceExhausted},
      {sentinel::FromErrno(ECONNREFUSED), StatusCode::kUnavailable},
      {sentinel::FromErrno(ETIMEDOUT), StatusCode::kUnavailable},  // the program's mapping
      {sentinel::Describe(kNoSuchUser, "no user 7"), StatusCode::kNotFound},
      {kUnmapped, StatusCode::kUnknown},
      {sentinel::Decode("no encoding"), StatusCode::kInvalidArgument},
      // A join of two: the first mapping in order decides, the program's first.
      {sentinel::Join(sentinel::FromErrno(EACCES), kNoSuchUser), StatusCode::kNotFound},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(sentinel::StatusCodeOf(one.err), one.code) << sentinel::Verbose(one.err);
  }
  EXPECT_FALSE(sentinel::MapToStatusCode(kNoSuchUser, StatusCode::kInternal));  // mapped already
  EXPECT_EQ(sentinel::StatusCodeOf(kNoSuchUser), StatusCode::kNotFound);
}

TEST_F(StatusTest, EachCodeHasItsHttpStatusAndName) {
  struct Case {
    StatusCode code;
    int http;
    std::string_view name;
  };
  const std::vector<Case> cases = {
      {StatusCode::kOk, 200, "OK"},
      {StatusCode::kCancelled, 499, "CANCELLED"},
      {StatusCode::kUnknown, 500, "UNKNOWN"},
      {StatusCode::kInvalidArgument, 400, "INVALID_ARGUMENT"},
      {StatusCode::kDeadlineExceeded, 504, "DEADLINE_EXCEEDED"},
      {StatusCode::kNotFound, 404, "NOT_FOUND"},
      {StatusCode::kAlreadyExists, 409, "ALREADY_EXISTS"},
      {StatusCode::kPermissionDenied, 403, "PERMISSION_DENIED"},
      {StatusCode::kResourceExhausted, 429, "RESOURCE_EXHAUSTED"},
      {StatusCode::kFailedPrecondition, 400, "FAILED_PRECONDITION"},
      {StatusCode::kAborted, 409, "ABORTED"},
      {StatusCode::kOutOfRange, 400, "OUT_OF_RANGE"},
      {StatusCode::kUnimplemented, 501, "UNIMPLEMENTED"},
      {StatusCode::kInternal, 500, "INTERNAL"},
      {StatusCode::kUnavailable, 503, "UNAVAILABLE"},
      {StatusCode::kDataLoss, 500, "DATA_LOSS"},
      {StatusCode::kUnauthenticated, 401, "UNAUTHENTICATED"},
      {static_cast<StatusCode>(99), 500, "UNKNOWN"},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(sentinel::HttpStatusOf(one.code), one.http) << one.name;
    EXPECT_EQ(sentinel::StatusCodeName(one.code), one.name);
  }
  EXPECT_EQ(sentinel::HttpStatusOf(sentinel::FromErrno(ENOENT)), 404);
}

TEST_F(StatusTest, TheDetailsCarryTheErrorBack) {
  const sentinel::Error err = sentinel::Wrap(sentinel::Describe(kNoSuchUser, "no user 7"), "get");
  const std::string details = sentinel::StatusDetails(err);
  // A google.rpc.Status: code 5 (field 1), the message (field 2), one Any (field 3).
  EXPECT_EQ(details.substr(0, 4), "\x08\x05\x12\x0e"sv);
  EXPECT_EQ(details.substr(4, 14), err->Error());
  EXPECT_NE(details.find("type.googleapis.com/sentinel.v1.EncodedError"), std::string::npos);
  const sentinel::Error back = sentinel::FromStatus(StatusCode::kNotFound, "ignored", details);
  EXPECT_EQ(back->Error(), err->Error());
  EXPECT_TRUE(sentinel::Matches(back, kNoSuchUser));
  EXPECT_EQ(sentinel::StatusDetails({}), "");
}

// What a program sees of an error made from a status: its text, its kind, and whether it
// matches each of the targets.
struct Seen {
  std::string text;
  std::string kind;
  bool no_such_user = false;
  bool no_such_file = false;
  bool unmapped = false;
  friend bool operator==(const Seen& lhs, const Seen& rhs) = default;
  friend void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.kind << " \"" << seen.text << "\" " << seen.no_such_user << seen.no_such_file
         << seen.unmapped;
  }
};
Seen SeenOf(const sentinel::Error& err) {
  const auto* remote = sentinel::Find<sentinel::RemoteError>(err);
  return {std::string(err ? err->Error() : ""),
          std::string(remote != nullptr ? remote->KindName() : ""),
          sentinel::Matches(err, kNoSuchUser), sentinel::Matches(err, kNoSuchFile),
          sentinel::Matches(err, kUnmapped)};
}

TEST_F(StatusTest, AStatusWithoutAnEncodedErrorMatchesWhatItsCodeIsMappedFrom) {
  // Another service's google.rpc.Status: code 5, a message, and a detail of another type.
  const std::string foreign = "\x08\x05\x12\x04gone\x1a\x0d\x0a\x09other.Any\x12\x00"s;
  const Seen expected{"user 7 gone", "NOT_FOUND", true, true, false};
  for (const std::string_view details : {""sv, std::string_view{foreign}, "\xff\xff"sv}) {
    EXPECT_EQ(SeenOf(sentinel::FromStatus(StatusCode::kNotFound, "user 7 gone", details)),
              expected);
  }
  EXPECT_FALSE(sentinel::FromStatus(StatusCode::kOk, "", ""));
}

TEST_F(StatusTest, AMalformedEncodedErrorIsWrappedByTheStatusError) {
  std::string details = sentinel::StatusDetails(sentinel::Error(kNoSuchUser));
  details.back() = static_cast<char>(details.back() ^ 0x40);  // the encoding's last byte
  const sentinel::Error err = sentinel::FromStatus(StatusCode::kNotFound, "no such user", details);
  EXPECT_TRUE(sentinel::Matches(err, sentinel::kMalformedEncoding));
  EXPECT_TRUE(sentinel::Matches(err, kNoSuchUser));
  EXPECT_EQ(err->Error(), "no such user");
}

}  // namespace
}  // namespace status_test
