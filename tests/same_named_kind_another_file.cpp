#include "same_named_kind.h"

namespace test_kinds {

const sentinel::ErrorValue& SameNamedOfAnotherFile() noexcept { return kSameNamed; }

}  // namespace test_kinds
