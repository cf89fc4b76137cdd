// library/library_kinds.h: what the library's sources tell one another of the kinds that
// owned_errors.cpp makes, its wraps and joins, without showing them. Not installed.

#ifndef SENTINEL_LIBRARY_LIBRARY_KINDS_H_
#define SENTINEL_LIBRARY_LIBRARY_KINDS_H_

#include <cstddef>
#include <string_view>

// Relative to this file, so that the sources build with no include directory given.
#include "../sentinel/owned_errors.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// Which of the library's wraps and joins of this image a value is, and its own part of the text:
// a Wrap's context, a Describe's text, nothing for a Join.
struct LibraryKind {
  enum Which : unsigned char { kNone, kWrap, kDescribe, kJoin };
  Which which = kNone;
  std::string_view own;
};
[[nodiscard]] LibraryKind LibraryKindOf(const ErrorValue& err) noexcept;

// The Error that keeps what `err` wraps at `index` in its Wrapped(), where `err` is one of the
// library's wraps, joins or attachments that keeps it; null otherwise. It knows where that value
// was made, which a handle to the value does not.
[[nodiscard]] const Error* KeptAt(const ErrorValue& err, std::size_t index) noexcept;

// Hands a report to the handler that SetUncheckedErrorHandler() set, or to the default one.
void Report(Misuse misuse, const Error& err) noexcept;

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_LIBRARY_KINDS_H_
