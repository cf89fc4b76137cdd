// A library built with libstdc++'s other std::string ABI: its app::Boxed<std::string> is another
// type than the program's, with another layout, under one spelling of the name.

#include <string>

#include "sentinel/sentinel_errors.h"
#include "versioned_kinds.h"

[[gnu::visibility("default")]] const sentinel::ErrorValue& BoxedTextOfTheOtherStringAbi() noexcept {
  static const app::Boxed<std::string> boxed{"Wrong ID"};
  return boxed;
}
