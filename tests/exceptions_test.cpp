// Errors and exceptions, both ways: an error thrown as an ErrorException and caught back as the
// same error, and any other exception caught as an ExceptionError that can rethrow it.

#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::Error;

inline constexpr sentinel::SentinelError kNotFound{"not found"};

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
TEST(ExceptionsTest, AnyOtherExceptionBecomesAnErrorThatKeepsIt) {
  struct Case {
    const char* name;
    void (*thrower)();
    std::string_view text;  // in the error's text
  };
  const std::array<Case, 4> cases{{
      {"runtime_error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"out_of_range", [] { throw std::out_of_range("index 9"); }, "index 9"},
      {"int", [] { throw 7; }, "int"},
      {"a string", [] { throw std::string("thrown text"); }, "basic_string"},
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

}  // namespace
