// sentinel::Error as the error type of tl::expected (C++20).

#include <tl/expected.hpp>

namespace expected_under_test = tl;

#include "context_test.h"
#include "expected_test.h"
#include "propagation_test.h"
