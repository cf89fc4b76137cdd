// Errors and exceptions, both ways: an error thrown as an ErrorException and caught back as the
// same error, a std::system_error caught as the CodeError of its code, any other exception
// caught as an ExceptionError that can rethrow it, each with its type's name, and nested
// exceptions caught as one error for each level.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::Error;

inline constexpr sentinel::SentinelError kNotFound{"not found"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
inline constexpr sentinel::Condition kDenied{std::errc::permission_denied};

// What `thrower` throws, caught as an error, and the exception itself.
struct Caught {
  Error err;
  std::exception_ptr exception;
};
template <class Thrower>
Caught Catch(Thrower thrower) {
  Caught caught;
  try {
    thrower();
  } catch (...) {
    caught.exception = std::current_exception();
    caught.err = sentinel::FromCurrentException();
  }
  return caught;
}

TEST(ExceptionsTest, AnErrorThrownIsCaughtBackAsTheSameError) {
  const Error err = sentinel::Wrap(test_kinds::Coded{3}, "loading");
  const Caught caught = Catch([&err] { sentinel::ThrowIfError(err); });
  EXPECT_EQ(&*caught.err, &*err);
  EXPECT_FALSE(sentinel::Find<sentinel::ExceptionError>(caught.err));
  EXPECT_NO_THROW(sentinel::ThrowIfError(Error()));
}

TEST(ExceptionsTest, AnErrorExceptionSaysTheErrorsText) {
  try {
    sentinel::ThrowIfError(sentinel::Wrap(kNotFound, "user 7"));
    FAIL() << "nothing was thrown";
  } catch (const sentinel::ErrorException& exception) {
    EXPECT_STREQ(exception.what(), "user 7: not found");
    EXPECT_TRUE(sentinel::Matches(exception.error(), kNotFound));
    const sentinel::ErrorException copy(exception);  // NOLINT(*-unnecessary-copy-initialization)
    EXPECT_STREQ(copy.what(), "user 7: not found");
  }
}

// What each exception becomes: its what(), or its type's name, and the exception itself.
// An exception whose std::exception is not where the object starts.
struct Tagged {
  Tagged() = default;
  Tagged(const Tagged&) = default;
  Tagged(Tagged&&) = default;
  Tagged& operator=(const Tagged&) = default;
  Tagged& operator=(Tagged&&) = default;
  virtual ~Tagged() = default;
  int tag = 7;
};
struct SecondBase : Tagged, std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An exception with two std::exception bases, as which no handler catches it.
struct TwoExceptions : std::runtime_error, std::logic_error {
  TwoExceptions() : std::runtime_error("run time"), std::logic_error("logic") {}
};

TEST(ExceptionsTest, AnyOtherExceptionBecomesAnErrorThatKeepsIt) {
  struct Case {
    const char* name;
    void (*thrower)();
    std::string_view text;  // in the error's text
  };
  const std::array<Case, 7> cases{{
      {"runtime_error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"out_of_range", [] { throw std::out_of_range("index 9"); }, "index 9"},
      {"int", [] { throw 7; }, "int"},
      {"a string", [] { throw std::string("thrown text"); }, "basic_string"},
      {"a pointer", [] { throw "thrown literal"; }, "char const*"},
      {"std::exception as a second base", [] { throw SecondBase("second base"); }, "second base"},
      {"std::exception twice, which no handler of it catches", [] { throw TwoExceptions(); },
       "TwoExceptions"},
  }};
  for (const Case& c : cases) {
    const Caught caught = Catch(c.thrower);
    const std::string_view text = caught.err ? caught.err->Error() : "";
    EXPECT_NE(text.find(c.text), std::string_view::npos) << c.name << ": " << text;
    const Error wrapped = sentinel::Wrap(caught.err, "job");
    const auto* kept = sentinel::Find<sentinel::ExceptionError>(wrapped);
    EXPECT_TRUE(kept != nullptr && kept->Exception() == caught.exception) << c.name;
  }
}

TEST(ExceptionsTest, AnExceptionErrorRethrowsItsException) {
  const Caught caught = Catch([] { throw std::runtime_error("disk on fire"); });
  const auto* kept = sentinel::Find<sentinel::ExceptionError>(caught.err);
  ASSERT_NE(kept, nullptr);
  std::string rethrown;
  try {
    kept->Rethrow();
  } catch (const std::runtime_error& exception) {
    rethrown = exception.what();
  }
  EXPECT_EQ(rethrown, "disk on fire");
}

// A std::system_error, and what derives from it, keeps its code: the error matches what the code
// is equivalent to, as an error from FromErrorCode() does, with the exception's what() as its
// text.
TEST(ExceptionsTest, ASystemErrorBecomesTheCodeErrorOfItsCode) {
  const Caught from_code = Catch([] {
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "open /x");
  });
  EXPECT_TRUE(sentinel::Matches(from_code.err, kNoSuchFile));
  EXPECT_FALSE(sentinel::Matches(from_code.err, kDenied));
  EXPECT_TRUE(sentinel::Matches(from_code.err, sentinel::FromErrno(ENOENT)));
  const auto* code = sentinel::Find<sentinel::CodeError>(from_code.err);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->Code(), std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(from_code.err->Error(),
            std::string_view(std::system_error(code->Code(), "open /x").what()));
}

// The name of an exception's type, where the error carries one, or "" where it carries none.
std::string TypeNameOf(const Error& err) {
  const auto* type = sentinel::Find<sentinel::ExceptionType>(err);
  return type != nullptr ? type->value : "";
}

// Every exception but an ErrorException is named by its type, which the verbose form shows.
TEST(ExceptionsTest, EachExceptionKeepsItsTypesName) {
  struct Case {
    void (*thrower)();
    const char* type;
  };
  const std::array<Case, 4> cases{{
      {[] { throw std::system_error(std::make_error_code(std::errc::io_error)); },
       "std::system_error"},
      {[] { throw std::runtime_error("disk on fire"); }, "std::runtime_error"},
      {[] { throw 7; }, "int"},
      {[] { sentinel::ThrowIfError(sentinel::Error(kNotFound)); }, ""},
  }};
  for (const Case& c : cases) {
    const Caught caught = Catch(c.thrower);
    EXPECT_EQ(TypeNameOf(caught.err), c.type);
    EXPECT_NE(sentinel::Verbose(caught.err).Text().find(c.type), std::string::npos) << c.type;
  }
}

// Each level of a nested exception is an error of its own: the outer one's text first, then the
// inner ones', as wraps read; the outer exception is the nearest to rethrow, and the innermost
// code still matches its condition.
// Throws an exception three levels deep: a system error, in a runtime error, in a logic error.
void ThrowNested() {
  try {
    try {
      throw std::system_error(std::make_error_code(std::errc::permission_denied), "open /x");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("reading the config"));
    }
  } catch (...) {
    std::throw_with_nested(std::logic_error("starting"));
  }
}

// The types of ThrowNested()'s levels that the verbose form of `err` does not name.
std::string TypesNotNamed(const Error& err) {
  const std::string verbose = sentinel::Verbose(err).Text();
  std::string missing;
  for (const char* type : {"std::logic_error", "std::runtime_error", "std::system_error"}) {
    missing += verbose.find(type) == std::string::npos ? std::string(type) + " " : "";
  }
  return missing;
}

TEST(ExceptionsTest, ANestedExceptionBecomesOneErrorForEachLevel) {
  const Caught caught = Catch(ThrowNested);
  const std::string inner =
      std::system_error(std::make_error_code(std::errc::permission_denied), "open /x").what();
  EXPECT_EQ(caught.err->Error(), "starting: reading the config: " + inner);
  EXPECT_TRUE(sentinel::Matches(caught.err, kDenied));
  const auto* nearest = sentinel::Find<sentinel::ExceptionError>(caught.err);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->Error(), "starting");
  EXPECT_EQ(nearest->Exception(), caught.exception);
  EXPECT_NE(TypeNameOf(caught.err).find("logic_error"), std::string::npos);
  // Each level is named by its own type, not by the outer one's.
  EXPECT_EQ(TypesNotNamed(caught.err), "") << sentinel::Verbose(caught.err);
}

// A chain longer than the levels that are followed ends at the last one followed.
TEST(ExceptionsTest, ANestedChainIsFollowedSixtyFourLevelsDeep) {
  std::exception_ptr nested = std::make_exception_ptr(std::runtime_error("bottom"));
  for (int level = 0; level < 100; ++level) {
    try {
      std::rethrow_exception(nested);
    } catch (...) {
      try {
        std::throw_with_nested(std::runtime_error("level"));
      } catch (...) {
        nested = std::current_exception();
      }
    }
  }
  const Caught caught = Catch([&] { std::rethrow_exception(nested); });
  const std::string_view text = caught.err->Error();
  std::size_t levels = 0;
  for (std::size_t at = text.find("level"); at != std::string_view::npos;
       at = text.find("level", at + 1)) {
    ++levels;
  }
  EXPECT_EQ(levels, 64U);
  EXPECT_EQ(text.find("bottom"), std::string_view::npos);
}

}  // namespace
