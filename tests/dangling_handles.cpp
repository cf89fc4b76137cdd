// Not built: the lifetime test compiles it with clang and expects a warning on each line marked
// "warns", and on no other line.

#include <string>

#include "sentinel_errors.h"

void HandlesThatWouldDangle() {
  const sentinel::ErrorRef to_temporary = sentinel::SentinelError{"x"};  // warns
  const sentinel::ErrorRef braced{sentinel::SentinelError{"y"}};         // warns
  const sentinel::SentinelError of_temporary_text{std::string("z")};     // warns

  const std::string named = "named";
  const sentinel::SentinelError of_named_text{named};
  const sentinel::ErrorRef to_named = of_named_text;
  const sentinel::ErrorRef to_constant = sentinel::ErrId;
  static_cast<void>(to_temporary);
  static_cast<void>(braced);
  static_cast<void>(to_named);
  static_cast<void>(to_constant);
}
