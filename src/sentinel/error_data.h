// sentinel/error_data.h: the values that programs most often attach to an error, each with the
// field name, the printed form and the JSON form that the verbose form, Visit() and the test
// matchers show.
//
//   Errno      `errno`: an errno value, printed as its number and its text,
//              `13, "Permission denied"`; in JSON, the number.
//   FileName   `file`: the path of the file that a failure concerns.
//
// Attach() carries them, Find<T>() gives them back, and Handle() serves them to a handler that
// takes one:
//
//   if (std::FILE* file = std::fopen(path, "rb")) { ... }
//   return sentinel::Fail(sentinel::Attach(kOpenFailed, sentinel::FileName{path}));
//
//   sentinel::Handle(err, [](const sentinel::FileName& file) { std::cerr << file.value; });
//
// A handler that takes a `const Errno&` is also served by a CodeError whose code is an errno
// value, as FromErrno() makes: so it reads errno from any error made from it, attached or not.
// (ExceptionType, which FromCurrentException() attaches, is declared with it in owned_errors.h.)

#ifndef SENTINEL_ERRORS_ERROR_DATA_H_
#define SENTINEL_ERRORS_ERROR_DATA_H_

#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "owned_errors.h"

namespace sentinel {
inline namespace v1 {

// Errno
//
// An errno value, as the C library and POSIX calls set it. Printed as the number, a comma and the
// system's text for it in quotes: `13, "Permission denied"`.
struct Errno {
  static constexpr std::string_view kSentinelFieldName = "errno";
  int value = 0;

  [[nodiscard]] std::string Text() const { return std::generic_category().message(value); }
  friend bool operator==(const Errno& lhs, const Errno& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const Errno& number) {
    return out << number.value << ", \"" << number.Text() << '"';
  }
};

// FileName
//
// The path of the file that a failure concerns, as the program named it. Printed as it is.
struct FileName {
  static constexpr std::string_view kSentinelFieldName = "file";
  std::string value;

  friend bool operator==(const FileName& lhs, const FileName& rhs) noexcept = default;
  friend std::ostream& operator<<(std::ostream& out, const FileName& file) {
    return out << file.value;
  }
};

// Their JSON forms: an Errno is its number, a FileName its path.
template <>
struct JsonForm<Errno> {
  static void Write(std::string& out, const Errno& number) {
    JsonForm<int>::Write(out, number.value);
  }
};
template <>
struct JsonForm<FileName> {
  static void Write(std::string& out, const FileName& file) { AppendJsonString(out, file.value); }
};

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_ERROR_DATA_H_
