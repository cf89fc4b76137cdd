// Where owned errors were made: every call that makes one records its caller's file and line,
// wraps stacked in one allocation keep their own, and constants have none.

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "test_kinds.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::SourceOf;
using test_kinds::Coded;

// The line of a location, or 0 for none.
[[maybe_unused]] unsigned LineOf(const sentinel::SourceLocation* where) {
  return where == nullptr ? 0 : where->Line();
}

// An error and the line that made it.
struct Made {
  Error err;
  unsigned line = 0;
};

// Kinds made from no argument, and from six, the most that MakeError() takes.
class NoParts final : public sentinel::ErrorKind<NoParts> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "no parts"; }
};

class SixParts final : public sentinel::ErrorKind<SixParts> {
 public:
  SixParts(int /*a*/, int /*b*/, int /*c*/, int /*d*/, int /*e*/, int /*f*/) noexcept {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "six parts"; }
};

Error ReturnsAValue(unsigned& line) {
  line = __LINE__ + 1;
  return Coded{7};
}

Error FailsWithAValue(unsigned& line) {
  line = __LINE__ + 1;
  return sentinel::Fail(Coded{7});
}

Error PassesOnWithContext(Error err, unsigned& line) {
  line = __LINE__ + 1;
  SENTINEL_RETURN_IF_ERROR(std::move(err), "passing on");
  return {};
}

Error PassesOnWithoutContext(Error err) {
  SENTINEL_RETURN_IF_ERROR(std::move(err));
  return {};
}

Error Caught(unsigned& line) {
  try {
    throw std::runtime_error("thrown");
  } catch (...) {
    line = __LINE__ + 1;
    return sentinel::FromCurrentException();
  }
}

struct LocationCase {
  const char* call;
  std::function<Made()> make;
};

// NOLINTBEGIN(cert-err58-cpp): a table of the test's own
const std::vector<LocationCase> kEveryCall = {
    {"MakeError, no argument",
     [] {
       return Made{sentinel::MakeError<NoParts>(), __LINE__};
     }},
    {"MakeError, one argument",
     [] {
       return Made{sentinel::MakeError<Coded>(1), __LINE__};
     }},
    {"MakeError of a SentinelError",
     [] {
       return Made{sentinel::MakeError<sentinel::SentinelError>(std::string("made")), __LINE__};
     }},
    {"MakeError, six arguments",
     [] {
       return Made{sentinel::MakeError<SixParts>(1, 2, 3, 4, 5, 6), __LINE__};
     }},
    {"an Error of a value moved in",
     [] {
       return Made{Error(Coded{2}), __LINE__};
     }},
    {"a value returned as an Error",
     [] {
       Made made;
       made.err = ReturnsAValue(made.line);
       return made;
     }},
    {"Fail of a value",
     [] {
       Made made;
       made.err = FailsWithAValue(made.line);
       return made;
     }},
    {"Wrap",
     [] {
       return Made{sentinel::Wrap(sentinel::ErrId, "context"), __LINE__};
     }},
    {"Wrap of an owned cause",
     [] {
       return Made{sentinel::Wrap(sentinel::MakeError<Coded>(3), "context"), __LINE__};
     }},
    {"Describe",
     [] {
       return Made{sentinel::Describe(sentinel::ErrId, "described"), __LINE__};
     }},
    {"Join, one by one",
     [] {
       return Made{sentinel::Join(sentinel::ErrId, sentinel::ErrTest), __LINE__};
     }},
    {"Join of a list",
     [] {
       return Made{sentinel::Join({sentinel::ErrId, sentinel::ErrTest}), __LINE__};
     }},
    {"Join of a span",
     [] {
       const std::vector<Error> errors{sentinel::ErrId, sentinel::ErrTest};
       return Made{sentinel::Join(errors), __LINE__};
     }},
    {"Attach",
     [] {
       return Made{sentinel::Attach(Error(sentinel::ErrId), 42), __LINE__};
     }},
    {"FromErrno",
     [] {
       return Made{sentinel::FromErrno(ENOENT), __LINE__};
     }},
    {"FromErrorCode",
     [] {
       return Made{sentinel::FromErrorCode(std::make_error_code(std::errc::timed_out)), __LINE__};
     }},
#if defined(_WIN32)
    {"FromLastError",
     [] {
       SetLastError(ERROR_FILE_NOT_FOUND);
       return Made{sentinel::FromLastError(), __LINE__};
     }},
#endif
    {"FromCurrentException",
     [] {
       Made made;
       made.err = Caught(made.line);
       return made;
     }},
    {"SENTINEL_RETURN_IF_ERROR with context",
     [] {
       Made made;
       made.err = PassesOnWithContext(sentinel::ErrId, made.line);
       return made;
     }},
};
// NOLINTEND(cert-err58-cpp)

TEST(SourceLocationTest, EveryCallThatMakesAnErrorRecordsItsCaller) {
  for (const LocationCase& each : kEveryCall) {
    SCOPED_TRACE(each.call);
    const Made made = each.make();
    ASSERT_TRUE(made.err);
    const sentinel::SourceLocation* const where = SourceOf(made.err);
#if defined(__cpp_lib_source_location)
    EXPECT_EQ(LineOf(where), made.line);
    EXPECT_STREQ(where == nullptr ? "" : where->FileName(), __FILE__);
#else
    EXPECT_EQ(where, nullptr);
#endif
  }
}

// A handle knows the locations of the library's own wraps, joins and attachments; the Error
// knows those of every value it owns.
TEST(SourceLocationTest, AHandleKnowsTheLocationsOfWrapsJoinsAndAttachments) {
  const Error wrap = sentinel::Wrap(sentinel::ErrId, "context");
  const Error join = sentinel::Join(sentinel::ErrId, sentinel::ErrTest);
  const Error attached = sentinel::Attach(Error(sentinel::ErrId), std::string("value"));
  for (const Error* err : {&wrap, &join, &attached}) {
    EXPECT_EQ(SourceOf(ErrorRef(*err)), SourceOf(*err));
  }
  const Error owned = sentinel::MakeError<Coded>(1);
  EXPECT_EQ(SourceOf(ErrorRef(owned)), nullptr);
}

TEST(SourceLocationTest, WrapsStackedInOneAllocationKeepTheirOwnLocations) {
  const unsigned bottom_line = __LINE__ + 1;
  Error err = sentinel::MakeError<Coded>(1);
  const unsigned first_line = __LINE__ + 1;
  err = sentinel::Wrap(std::move(err), "first");
  const unsigned second_line = __LINE__ + 1;
  err = sentinel::Wrap(std::move(err), "second");
  const ErrorRef first = err->Wrapped()[0];
#if defined(__cpp_lib_source_location)
  EXPECT_EQ(LineOf(SourceOf(err)), second_line);
  EXPECT_EQ(LineOf(SourceOf(first)), first_line);
  EXPECT_NE(sentinel::Verbose(err).Text().find(
                std::string(__FILE__).append(":").append(std::to_string(bottom_line))),
            std::string::npos)
      << sentinel::Verbose(err);
#else
  EXPECT_EQ(SourceOf(err), nullptr);
  EXPECT_EQ(SourceOf(first), nullptr);
  static_cast<void>(bottom_line + first_line + second_line);
#endif
}

TEST(SourceLocationTest, ConstantsEmptyErrorsAndPassedOnErrorsHaveNoneOfTheirOwn) {
  EXPECT_EQ(SourceOf(Error(sentinel::ErrId)), nullptr);
  EXPECT_EQ(SourceOf(ErrorRef(sentinel::ErrId)), nullptr);
  EXPECT_EQ(SourceOf(Error()), nullptr);
  EXPECT_EQ(SourceOf(ErrorRef()), nullptr);
  EXPECT_EQ(SourceOf(Error(sentinel::Fail(sentinel::ErrId))), nullptr);

  // Passed on unchanged, an error keeps the location it was made at.
  const Error made = sentinel::MakeError<Coded>(1);
  const Error passed = PassesOnWithoutContext(made);
  EXPECT_EQ(SourceOf(passed), SourceOf(made));
}

}  // namespace
