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

// The stack trace that `err` was made with, where `kept` is the Error that keeps it and its
// block's first value is `err`; null otherwise. Inline: the printing asks it of every error.
[[nodiscard]] inline const StackTraceRecord* StackTraceRecordOf(const ErrorValue& err,
                                                                const Error* kept) noexcept {
  if (kept == nullptr) {
    return nullptr;
  }
  const Owner* const owner = Owner::Of(*kept);
  if (owner == nullptr) {
    return nullptr;
  }
  const StackTraceRecord* const record = StackTraceOf(*owner);
  return record != nullptr && record->first == &err ? record : nullptr;
}

// A stack trace as StackTraceText() writes it.
[[nodiscard]] std::string Symbolized(const StackTraceRecord& record);

// The stack trace that `err` was made with, as StackTraceText() writes it; empty where it has
// none (see StackTraceRecordOf()).
[[nodiscard]] inline std::string StackTraceTextOf(const ErrorValue& err, const Error* kept) {
  const StackTraceRecord* const record = StackTraceRecordOf(err, kept);
  return record != nullptr ? Symbolized(*record) : std::string();
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_STACK_TRACES_H_
