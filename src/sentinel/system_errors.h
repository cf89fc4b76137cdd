// sentinel/system_errors.h: errors the operating system reports, and the portable conditions they
// are matched against. It includes owned_errors.h, whose Error its calls give; it is part of the
// same library.
//
//   Condition      a constant kind made from a std::errc: the portable target.
//   CodeError      an error that holds a std::error_code and its message.
//   FromErrorCode  a CodeError of a std::error_code;
//   FromErrno      of an errno value;
//   FromLastError  on Windows, of GetLastError().
//
// Example:
//
//   inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
//
//   sentinel::Error Open(const char* path) {
//     if (::open(path, O_RDONLY) < 0) {
//       return sentinel::Wrap(sentinel::FromErrno(errno), path);
//     }
//     return {};
//   }
//
//   if (sentinel::Matches(Open(path), kNoSuchFile)) { ... }  // ENOENT here, or
//                                                             // ERROR_FILE_NOT_FOUND on Windows
//
// A CodeError matches a Condition when its code is equivalent to the condition by the standard
// library's own `error_code == error_condition`, so that each platform's category maps its codes
// to the portable conditions. Measured under wine, mingw-w64's libstdc++ (Debian 12's, GCC 12)
// maps the common Win32 codes: ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND to
// no_such_file_or_directory, ERROR_ACCESS_DENIED to permission_denied, ERROR_FILE_EXISTS and
// ERROR_ALREADY_EXISTS to file_exists, ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER,
// ERROR_DISK_FULL, ERROR_SHARING_VIOLATION and ERROR_DIRECTORY to their conditions too.

#ifndef SENTINEL_ERRORS_SYSTEM_ERRORS_H_
#define SENTINEL_ERRORS_SYSTEM_ERRORS_H_

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "owned_errors.h"

namespace sentinel {
inline namespace v1 {

// Condition
//
// A portable condition, made from a std::errc, as a constant:
//
//   inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
//
// Two Conditions are equal when their std::errc is, so a Condition can be a kind's declared
// condition too (ErrorKind<Kind, kNoSuchFile>). Its text is the condition's name in words, "no
// such file or directory".
class Condition final : public ErrorKind<Condition> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::Condition";
  constexpr explicit Condition(std::errc condition) noexcept : condition_(condition) {}

  [[nodiscard]] constexpr std::string_view Error() const noexcept override;

  // The condition, and as the standard library's error_condition.
  [[nodiscard]] constexpr std::errc Errc() const noexcept { return condition_; }
  [[nodiscard]] std::error_condition ErrorCondition() const noexcept {
    return std::make_error_condition(condition_);
  }

  [[nodiscard]] friend constexpr bool operator==(const Condition& lhs,
                                                 const Condition& rhs) noexcept {
    return lhs.condition_ == rhs.condition_;
  }

 private:
  std::errc condition_;
};

// CodeError
//
// An error that the operating system or a library reported as a std::error_code, with the
// message its category gave, taken once when the error was made. Two CodeErrors are equal when
// their codes are. A CodeError counts as a Condition its code is equivalent to, as the standard
// library's `code == condition` decides. Made by FromErrorCode(), FromErrno() and
// FromLastError(), which keep the message in the error's own allocation; a CodeError made
// directly only borrows its message, as a SentinelError does its text.
class SENTINEL_BORROWER CodeError final : public ErrorKind<CodeError> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::CodeError";
  CodeError(std::error_code code, std::string_view message SENTINEL_LIFETIME_BOUND) noexcept
      : code_(code), message_(message) {}

  // Error()
  //
  // The message, as the code's category gave it.
  [[nodiscard]] std::string_view Error() const noexcept override { return message_; }

  // Is()
  //
  // True for a Condition that the code is equivalent to.
  [[nodiscard]] bool Is(const ErrorValue& target) const noexcept override {
    if (!internal::IsOfKind<Condition>(target)) {
      return false;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): it is of kind Condition
    return code_ == static_cast<const Condition&>(target).ErrorCondition();
  }

  // The code.
  [[nodiscard]] const std::error_code& Code() const noexcept { return code_; }

  [[nodiscard]] friend bool operator==(const CodeError& lhs, const CodeError& rhs) noexcept {
    return lhs.code_ == rhs.code_;
  }

 private:
  std::error_code code_;
  std::string_view message_;
};

SENTINEL_INTERNAL_CHECKED_BEGIN
// FromErrorCode()
//
// A CodeError of `code`, with its category's message for it, in one allocation. A code of 0 is
// no error, and gives an empty Error.
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
FromErrorCode(std::error_code code, SourceLocation where = internal::StdSourceLocation::current());

// FromErrno()
//
// A CodeError of the errno value `number` (in std::generic_category()). 0 gives an empty Error.
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
FromErrno(int number, SourceLocation where = internal::StdSourceLocation::current());

#if defined(_WIN32)
// FromLastError()
//
// A CodeError of the calling thread's GetLastError() (in std::system_category()). 0 gives an
// empty Error.
[[nodiscard]] SENTINEL_INTERNAL_MAKER Error
FromLastError(SourceLocation where = internal::StdSourceLocation::current());
#endif
SENTINEL_INTERNAL_CHECKED_END

namespace internal {
// What FromErrorCode() and FromLastError() make, for the inline calls of those names in checked
// code: the library's own functions serve unchecked code alike.
[[nodiscard]] SENTINEL_API Error FromErrorCodeAt(std::error_code code, SourceLocation where);
#if defined(_WIN32)
[[nodiscard]] SENTINEL_API Error FromLastErrorAt(SourceLocation where);
#endif
}  // namespace internal

#if SENTINEL_CHECKED
SENTINEL_INTERNAL_CHECKED_BEGIN
inline Error FromErrorCode(std::error_code code, SourceLocation where) {
  Error err = internal::FromErrorCodeAt(code, where);
  internal::MarkMade(err);
  return err;
}

inline Error FromErrno(int number, SourceLocation where) {
  return FromErrorCode(std::error_code(number, std::generic_category()), where);
}

#if defined(_WIN32)
inline Error FromLastError(SourceLocation where) {
  Error err = internal::FromLastErrorAt(where);
  internal::MarkMade(err);
  return err;
}
#endif
SENTINEL_INTERNAL_CHECKED_END
#endif

}  // namespace v1
}  // namespace sentinel

#include "internal/errc_texts.h"  // IWYU pragma: export

namespace sentinel {
inline namespace v1 {

constexpr std::string_view Condition::Error() const noexcept {
  return internal::TextOf(condition_);
}

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_SYSTEM_ERRORS_H_
