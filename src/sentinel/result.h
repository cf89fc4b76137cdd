// sentinel/result.h: one name for what a function returns that gives a value or fails.
//
//   sentinel::Result<T>   std::expected<T, sentinel::Error> where the standard library has it
//                         (C++23), and tl::expected<T, sentinel::Error> otherwise.
//
// A program that defines SENTINEL_RESULT_TL_EXPECTED to 1 before it includes this header (or on
// its compiler's command line, for every translation unit alike) gets tl::expected in every
// case, so that code built as C++20 and as C++23 names one type. tl::expected comes from the
// tl-expected library (Debian's libexpected-dev), whose header <tl/expected.hpp> is then needed.
//
//   sentinel::Result<int> Port(std::string_view text) {
//     if (text.empty()) {
//       return sentinel::Fail(kNoPort);
//     }
//     ...
//   }
//
// Fail(), the propagation macros, Ignore(), TryHandle() and the test matchers take either.

#ifndef SENTINEL_ERRORS_RESULT_H_
#define SENTINEL_ERRORS_RESULT_H_

#include <version>

#include "owned_errors.h"

// NOLINTBEGIN(cppcoreguidelines-macro-usage): tested by the preprocessor
#if !defined(SENTINEL_RESULT_TL_EXPECTED)
#if defined(__cpp_lib_expected)
#define SENTINEL_RESULT_TL_EXPECTED 0
#else
#define SENTINEL_RESULT_TL_EXPECTED 1
#endif
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

#if SENTINEL_RESULT_TL_EXPECTED
#if !__has_include(<tl/expected.hpp>)
#error \
    "sentinel::Result<T> is tl::expected here, whose <tl/expected.hpp> is not on the include path: install tl-expected (Debian's libexpected-dev), or build as C++23 where the standard library has std::expected"
#endif
#include <tl/expected.hpp>
#else
#include <expected>
#endif

namespace sentinel {
inline namespace v1 {

#if SENTINEL_RESULT_TL_EXPECTED
template <class T>
using Result = tl::expected<T, Error>;
#else
template <class T>
using Result = std::expected<T, Error>;
#endif

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_RESULT_H_
