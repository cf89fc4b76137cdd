// The checked half of the mixing test: built with SENTINEL_CHECKED=1.

#include "checked_mixing.h"

#include "test_kinds.h"

namespace checked_part {

bool BuiltChecked() noexcept { return SENTINEL_CHECKED != 0; }
sentinel::Error Made() { return sentinel::MakeError<test_kinds::Coded>(1); }
sentinel::Error Wrapped(sentinel::Error cause) { return sentinel::Wrap(std::move(cause), "there"); }
bool LookedAt(const sentinel::Error& err) noexcept { return static_cast<bool>(err); }
// By value, so that the last copy is dropped here, unread.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Dropped([[maybe_unused]] sentinel::Error err) noexcept {}

}  // namespace checked_part
