// sentinel/fmt.h: errors formatted by the fmt library, and so logged by spdlog, which formats with
// it: `{}` gives the error's text, `{:v}` its verbose form.
//
//   fmt::print("{}\n", err);                       // loading config: not found
//   spdlog::error("start failed: {:v}", err);      // every error it reaches, with locations
//
// For sentinel::Error, sentinel::ErrorRef and a value of any error kind. "{}" takes the options of
// a string ("{:>40}", "{:.20}"); "{:v}" takes no other. An empty error is "<no error>". This
// works on every compiler, with or without <format>: with GCC 12's standard library, which has
// none, "{:v}" is written this way.
//
// The SentinelErrors::fmt target (CMake) and the sentinel-errors-fmt module (pkg-config) give
// this header and the fmt library; nothing else of this library needs fmt.

#ifndef SENTINEL_ERRORS_FMT_H_
#define SENTINEL_ERRORS_FMT_H_

#include <concepts>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "owned_errors.h"

template <>
struct fmt::formatter<sentinel::ErrorRef> : fmt::formatter<std::string_view> {
  constexpr auto parse(fmt::format_parse_context& context) {
    // An iterator, not a pointer to name, and moved by std::next(), as a parse context's is.
    auto at = context.begin();  // NOLINT(readability-qualified-auto)
    if (at != context.end() && *at == 'v') {
      verbose_ = true;
      at = std::next(at);
      if (at != context.end() && *at != '}') {
        // Where the format string is checked while compiling, reaching this is an error there.
        FMT_THROW(fmt::format_error("sentinel: \"{:v}\" takes no other option"));
      }
      return at;
    }
    // "{}" has nothing for the string's formatter to read.
    if (at == context.end() || *at == '}') {
      return at;
    }
    return fmt::formatter<std::string_view>::parse(context);
  }
  template <class FormatContext>
  auto format(sentinel::ErrorRef err, FormatContext& context) const {
    return verbose_ ? Write(sentinel::Verbose(err).Text(), context)
                    : fmt::formatter<std::string_view>::format(
                          err ? err->Error() : sentinel::kNoErrorText, context);
  }

 protected:
  [[nodiscard]] constexpr bool IsVerbose() const noexcept { return verbose_; }
  // The verbose form takes no option, so the string's formatter, as parse() left it, copies it
  // as it is, into fmt's buffer at once.
  template <class FormatContext>
  auto Write(std::string_view text, FormatContext& context) const {
    return fmt::formatter<std::string_view>::format(text, context);
  }

 private:
  bool verbose_ = false;
};

// An Error's verbose form knows where each value it owns was made.
template <>
struct fmt::formatter<sentinel::Error> : fmt::formatter<sentinel::ErrorRef> {
  template <class FormatContext>
  auto format(const sentinel::Error& err, FormatContext& context) const {
    return IsVerbose() ? Write(sentinel::Verbose(err).Text(), context)
                       : fmt::formatter<sentinel::ErrorRef>::format(err, context);
  }
};

template <std::derived_from<sentinel::ErrorValue> Value>
struct fmt::formatter<Value> : fmt::formatter<sentinel::ErrorRef> {};

#endif  // SENTINEL_ERRORS_FMT_H_
