// A library built with libstdc++'s other std::string ABI makes an app::Boxed<std::string>, and
// the program makes its own: two types, which matching must never take for one.

#include <gtest/gtest.h>

#include <string>

#include "sentinel/sentinel_errors.h"
#include "versioned_kinds.h"

const sentinel::ErrorValue& BoxedTextOfTheOtherStringAbi() noexcept;

namespace {

TEST(StringAbiTest, BoxedStringsOfTheTwoAbisAreTwoKinds) {
  const sentinel::ErrorValue& theirs = BoxedTextOfTheOtherStringAbi();
  const app::Boxed<std::string> ours{"Wrong ID"};

  EXPECT_FALSE(theirs.IsSameKindAs(ours));
  EXPECT_FALSE(ours.IsSameKindAs(theirs));
  EXPECT_FALSE(sentinel::Matches(theirs, ours));
  EXPECT_FALSE(sentinel::Matches(ours, theirs));
  EXPECT_EQ(sentinel::Find<app::Boxed<std::string>>(theirs), nullptr);
  EXPECT_TRUE(sentinel::Matches(ours, app::Boxed<std::string>{"Wrong ID"}));
}

}  // namespace
