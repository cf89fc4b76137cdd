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

Error FromErrorCode(std::error_code code) {
  if (!code) {
    return {};
  }
  const std::string message = code.message();
  return internal::Own<CodeError>(message.size(), [&](void* where, std::byte* extra) {
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for the value
    return ::new (where) CodeError(code, internal::KeepText(extra, message));
  });
}

Error FromErrno(int number) {
  return FromErrorCode(std::error_code(number, std::generic_category()));
}

#if defined(_WIN32)
Error FromLastError() {
  return FromErrorCode(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}
#endif

}  // namespace v1
}  // namespace sentinel
