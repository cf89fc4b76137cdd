/*
 * Turns a std::error_code, an errno value or the calling thread's last Win32 error into an Error.
 * The errno and Win32 paths only choose a category and hand over to FromErrorCode, so a zero code
 * gives an empty Error on each path.
 */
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

Error FromErrorCode(std::error_code code, SourceLocation where) {
  if (!code) {
    return {};
  }
  // Built before the allocation, because Own takes its size ahead of the callback that stores it.
  const std::string message = code.message();
  return internal::Own<CodeError>(
      message.size(),
      [&](void* value, std::byte* extra) {
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for the value
        return ::new (value) CodeError(code, internal::KeepText(extra, message));
      },
      where);
}

Error FromErrno(int number, SourceLocation where) {
  return FromErrorCode(std::error_code(number, std::generic_category()), where);
}

#if defined(_WIN32)
Error FromLastError(SourceLocation where) {
  return FromErrorCode(std::error_code(static_cast<int>(GetLastError()), std::system_category()),
                       where);
}
#endif

}  // namespace v1
}  // namespace sentinel
