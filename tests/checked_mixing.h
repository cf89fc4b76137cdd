// The calls of a translation unit built checked, for a test built unchecked that mixes the two.

#ifndef SENTINEL_MATCH_TESTS_CHECKED_MIXING_H_
#define SENTINEL_MATCH_TESTS_CHECKED_MIXING_H_

#include "sentinel/owned_errors.h"

namespace checked_part {

bool BuiltChecked() noexcept;                        // SENTINEL_CHECKED, as that unit has it
sentinel::Error Made();                              // a failure made there
sentinel::Error Wrapped(sentinel::Error cause);      // wrapped there
bool LookedAt(const sentinel::Error& err) noexcept;  // tested there
void Dropped(sentinel::Error err) noexcept;          // dropped there, unread

}  // namespace checked_part

#endif  // SENTINEL_MATCH_TESTS_CHECKED_MIXING_H_
