// Following an empty handle stops with a message where assertions are compiled in. They are
// compiled into this file in every build, optimised ones too, so that every build checks them;
// no other file of this program includes the header, so its inline functions have one definition.
#undef NDEBUG

#include <gtest/gtest.h>

#include "sentinel/sentinel_errors.h"

namespace {

TEST(ErrorRefDeathTest, AnEmptyHandleCannotBeFollowed) {
  const sentinel::ErrorRef empty;
  EXPECT_DEATH(static_cast<void>(*empty), "\\* of an empty handle");
  // The operator is called by name, so that nothing follows the null pointer that it returns
  // where it does not stop.
  EXPECT_DEATH(static_cast<void>(empty.operator->()), "-> of an empty handle");
}

}  // namespace
