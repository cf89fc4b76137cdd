// library/error_parts.h: what the verbose form, Visit() and the JSON text share of how an error's
// parts are read and written. The library's own; not installed.

#ifndef SENTINEL_LIBRARY_ERROR_PARTS_H_
#define SENTINEL_LIBRARY_ERROR_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Relative to this file, so that the sources build with no include directory given.
#include "../sentinel/owned_errors.h"
#include "library_kinds.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// Appends the name of the error's kind, as the library spells its own and the platform the
// user's: without a string of its own, where it is the library's.
void AppendKindName(std::string& out, const ErrorValue& err, LibraryKind::Which which);

// The code point that a UTF-8 sequence of `text` at `at` spells, and its length in bytes; a
// length of 0 where no valid sequence begins there (a stray or missing continuation byte, an
// overlong form, a surrogate, or past U+10FFFF).
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
};
[[nodiscard]] Decoded DecodeUtf8(std::string_view text, std::size_t at) noexcept;

// Appends `number` in decimal.
void AppendDecimal(std::string& out, std::uint64_t number);

// An attached value, printed as it is; where its printing throws, a marker that says so instead,
// so that a log written from a destructor or a noexcept path cannot end the program. Only
// std::bad_alloc, the printing's own failure, goes on to the caller. Empty where the value
// cannot be printed.
[[nodiscard]] std::string PrintedValue(const OwnedKindHooks& hooks, const ErrorValue& err);

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_ERROR_PARTS_H_
