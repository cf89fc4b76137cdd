// sentinel::Error as the error type of a result, with the result type that the file which
// includes this one names: namespace `expected_under_test` has `expected` and `unexpected`.

#ifndef SENTINEL_MATCH_TESTS_EXPECTED_TEST_H_
#define SENTINEL_MATCH_TESTS_EXPECTED_TEST_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

namespace expected_test {

using sentinel::Error;

inline constexpr sentinel::SentinelError kNotFound{"not found"};

template <class T>
using Result = expected_under_test::expected<T, Error>;

inline Result<int> ParsePort(const std::string& text) {
  if (text.empty()) {
    // A constant is named as an Error where a template passes it on.
    return expected_under_test::unexpected(Error(kNotFound));
  }
  if (text.find_first_not_of("0123456789") != std::string::npos) {
    return expected_under_test::unexpected(
        sentinel::Wrap(test_kinds::Coded{22}, "port \"" + text + "\""));
  }
  return std::stoi(text);
}

inline Result<std::string> Address(const std::string& host, const std::string& port) {
  const Result<int> parsed = ParsePort(port);
  if (!parsed) {
    return expected_under_test::unexpected(sentinel::Wrap(parsed.error(), "address of " + host));
  }
  return host + ":" + std::to_string(*parsed);
}

TEST(ExpectedTest, ErrorIsTheErrorTypeOfAResult) {
  EXPECT_EQ(Address("example.org", "8080").value(), "example.org:8080");

  const Result<std::string> missing = Address("example.org", "");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(sentinel::Matches(missing.error(), kNotFound));
  EXPECT_EQ(missing.error()->Error(), "address of example.org: not found");

  Result<std::string> bad = Address("example.org", "80a");
  ASSERT_FALSE(bad);
  const auto* coded = sentinel::Find<test_kinds::Coded>(bad.error());
  ASSERT_NE(coded, nullptr);
  EXPECT_EQ(coded->Code(), 22);
  const Error taken = std::move(bad).error();
  EXPECT_EQ(taken->Error(), "address of example.org: port \"80a\": coded");

  Result<int> assigned = 1;
  assigned = expected_under_test::unexpected(Error(kNotFound));
  EXPECT_EQ(&*assigned.error(), &kNotFound);
}

}  // namespace expected_test

#endif  // SENTINEL_MATCH_TESTS_EXPECTED_TEST_H_
