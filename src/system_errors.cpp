// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/system_errors.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace sentinel {
inline namespace v1 {

namespace internal {

Error CodeErrorWithText(std::error_code code, std::string_view text, SourceLocation where) {
  return internal::Own<CodeError>(
      text.size(),
      [&](void* value, std::byte* extra) {
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for the value
        return ::new (value) CodeError(code, internal::KeepText(extra, text));
      },
      where, /*origin=*/true);
}

Error FromErrorCodeAt(std::error_code code, SourceLocation where) {
  if (!code) {
    return {};
  }
  return CodeErrorWithText(code, code.message(), where);
}

#if defined(_WIN32)
Error FromLastErrorAt(SourceLocation where) {
  return FromErrorCodeAt(std::error_code(static_cast<int>(GetLastError()), std::system_category()),
                         where);
}
#endif

}  // namespace internal

// What unchecked code calls.
Error FromErrorCode(std::error_code code, SourceLocation where) {
  return internal::FromErrorCodeAt(code, where);
}

Error FromErrno(int number, SourceLocation where) {
  return internal::FromErrorCodeAt(std::error_code(number, std::generic_category()), where);
}

#if defined(_WIN32)
Error FromLastError(SourceLocation where) { return internal::FromLastErrorAt(where); }
#endif

}  // namespace v1
}  // namespace sentinel
