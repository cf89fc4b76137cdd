// sentinel::Error as the error type of tl::expected (C++20).

#include <tl/expected.hpp>

// sentinel::Result names tl::expected here, whatever the standard library has.
#define SENTINEL_RESULT_TL_EXPECTED 1  // NOLINT(cppcoreguidelines-macro-usage): as users set it

namespace expected_under_test = tl;

#include "context_test.h"
#include "expected_test.h"
#include "propagation_test.h"
