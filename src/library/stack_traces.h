// library/stack_traces.h: the stack traces that errors keep, as the library's printing reads them.
// The library's own; not installed.

#ifndef SENTINEL_LIBRARY_STACK_TRACES_H_
#define SENTINEL_LIBRARY_STACK_TRACES_H_

#include <string>

// Relative to this file, so that the sources build with no include directory given.
#include "../sentinel/owned_errors.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// The stack trace that `err` was made with, as StackTraceText() writes it, where `kept` is the
// Error that keeps it and its block's first value is `err`; empty otherwise.
[[nodiscard]] std::string StackTraceTextOf(const ErrorValue& err, const Error* kept);

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_STACK_TRACES_H_
