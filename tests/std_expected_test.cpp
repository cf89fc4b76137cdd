// sentinel::Error as the error type of std::expected (C++23).

#include <expected>

namespace expected_under_test = std;

#include "context_test.h"
#include "expected_test.h"
#include "propagation_test.h"
