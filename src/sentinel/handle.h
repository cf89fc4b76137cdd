// sentinel/handle.h: each failure handled by what it carries.
//
//   Handle(err, handlers...)      calls the first handler whose parameters `err` can all serve.
//   TryHandle(body, handlers...)  runs `body`, and hands the failure it returns or the exception
//                                 it throws to the handlers; gives the body's value otherwise.
//   Matching<kTargets...>         a handler's parameter that asks that the error match a target.
//
// A handler names what it needs, and is called only where the error has all of it:
//
//   inline constexpr sentinel::SentinelError kOpenFailed{"cannot open"};
//   inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
//
//   return sentinel::Handle(
//       err,
//       [](sentinel::Matching<kOpenFailed>, sentinel::Matching<kNoSuchFile>,
//          const sentinel::FileName& file) {
//         std::cerr << "File not found: " << file.value << '\n';
//         return 1;
//       },
//       [](sentinel::Matching<kOpenFailed>, const sentinel::Errno& number) {
//         std::cerr << "Failed to open, errno=" << number.value << '\n';
//         return 2;
//       },
//       [](const sentinel::Error& unknown) {
//         std::cerr << sentinel::Verbose(unknown);
//         return 3;
//       });
//
// FirstMatch() decides among targets alone, in one search; Handle() decides among handlers, each
// of which may ask for several targets, kinds and attached values, and hands them over, in one
// search too.

#ifndef SENTINEL_ERRORS_HANDLE_H_
#define SENTINEL_ERRORS_HANDLE_H_

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "error_data.h"
#include "owned_errors.h"
#include "system_errors.h"

namespace sentinel {
inline namespace v1 {

// Matching<kTargets...>
//
// A handler's parameter that the error serves where it matches one of `kTargets`, as Matches()
// decides: `sentinel::Matching<kNotFound>`, or `sentinel::Matching<kSizeError, kReadError>` for
// any of several. Each target is an error object with linkage, a named constant above all. The
// tag gives the error that matched: the nearest among those the error reaches.
template <const auto&... kTargets>
class Matching {
  static_assert(sizeof...(kTargets) > 0, "sentinel::Matching<>: name at least one target");
  static_assert((std::derived_from<std::remove_cvref_t<decltype(kTargets)>, ErrorValue> && ...),
                "sentinel::Matching<kTargets...>: each target is an error, such as a "
                "SentinelError or a Condition constant");

 public:
  constexpr explicit Matching(const ErrorValue& matched) noexcept : matched_(&matched) {}

  // The error that matched a target.
  [[nodiscard]] constexpr ErrorRef Matched() const noexcept { return *matched_; }

  // Whether `err` itself, not what it wraps, matches one of the targets.
  [[nodiscard]] static constexpr bool MatchedBy(const ErrorValue& err) noexcept {
    return (internal::MatchesAt(err, kTargets) || ...);
  }

 private:
  const ErrorValue* matched_;
};

}  // namespace v1
}  // namespace sentinel

#include "internal/handle.h"  // IWYU pragma: export

namespace sentinel {
inline namespace v1 {

// Handle()
//
// Calls the first of `handlers`, in the order given, whose parameters `err` can all serve, with
// them, and gives its result; all of them are served from one search of `err`, nearest first,
// as Find() searches. A parameter is served by:
//   - `const K&`, for an error kind K: the nearest error of kind K;
//   - `const T&`, for any other type T: the nearest value of type T attached to the error
//     (a `const Errno&` also by a CodeError whose code is an errno value, as FromErrno() makes);
//   - `Matching<kTargets...>`: an error that matches one of the targets;
//   - `ErrorRef`, or `const Error&` where `err` is an Error: the error itself, whatever it is;
//   - `const K*` or `const T*`: as `const K&` or `const T&`, or null where there is none, so
//     that such a parameter never keeps its handler from being called.
// A parameter may also be taken by value, a copy. A handler with no parameters takes any error.
//
// The handlers return one type, or types with a common type. Where that is not void, the last
// handler must take any error, or Handle() does not compile, with a message that says so; and an
// empty `err` calls no handler and gives that type value-initialised (0 for an int). Where it is
// void, a failure that no handler takes is handled by none.
//
// A handler is a function, or a lambda or object whose one operator() is not a template. The
// values a handler gets refer into the error, and live while `err` does.
//
// Where there is not the memory to keep the errors a search reaches past 256 of them, the
// handler chosen is the same, and each value it gets is one that serves, which may not be the
// nearest.
template <std::same_as<Error> Owned, class... Handlers>
typename internal::HandlersResult<Handlers...>::Type Handle(const Owned& err,
                                                            Handlers&&... handlers) {
  return internal::HandleAs<typename internal::HandlersResult<Handlers...>::Type>(
      err, &err, std::forward<Handlers>(handlers)...);
}
template <class... Handlers>
typename internal::HandlersResult<Handlers...>::Type Handle(ErrorRef err, Handlers&&... handlers) {
  static_assert(
      !(internal::TakesOwnedError<
            typename internal::SignatureOfHandler<Handlers>::Parameters>::kValue ||
        ...),
      "sentinel::Handle(err, ...): a const sentinel::Error& is served only where err is an "
      "Error; take a sentinel::ErrorRef");
  return internal::HandleAs<typename internal::HandlersResult<Handlers...>::Type>(
      err, nullptr, std::forward<Handlers>(handlers)...);
}

// TryHandle()
//
// Runs `body`, which takes no argument, and gives what it gives where it succeeds: the value of
// an expected whose error is an Error, or its own result where that is a plain value. Where it
// fails, by returning a failed expected or an Error that is not empty, or, in a build with
// exceptions, by throwing (which FromCurrentException() turns into an error), the error is handed
// to the handlers as Handle() does, and the handler's result is TryHandle()'s. An expected that
// holds an empty Error is a failure without an error (see kFailureWithoutError).
//
// The result is the body's value type; where the body gives no value (an Error, void, or an
// expected of void), it is the handlers' result, value-initialised on success. Where it is not
// void, the last handler must take any error. Exceptions that the handlers throw are not caught.
//
//   int main(int argc, char** argv) {
//     return sentinel::TryHandle(
//         [&]() -> sentinel::Result<int> { ...; return 0; },
//         [](sentinel::Matching<kBadCommandLine>) { return 2; },
//         [](const sentinel::Error& err) { std::cerr << sentinel::Verbose(err); return 1; });
//   }
SENTINEL_INTERNAL_CHECKED_BEGIN
template <class Body, class... Handlers>
internal::TryHandleResult<Body, Handlers...> TryHandle(Body&& body, Handlers&&... handlers) {
  using Result = internal::TryHandleResult<Body, Handlers...>;
  using BodyResult = std::remove_cvref_t<std::invoke_result_t<Body>>;
  static_assert(
      std::is_void_v<Result> ||
          (std::is_convertible_v<typename internal::SignatureOfHandler<Handlers>::Result, Result> &&
           ...),
      "sentinel::TryHandle(body, handlers...): each handler's result converts to the body's "
      "value type");
  Error err;
#if defined(__cpp_exceptions)
  try {
#endif
    if constexpr (internal::ExpectedOfError<BodyResult>) {
      BodyResult result = std::invoke(std::forward<Body>(body));
      if (result.has_value()) {
        if constexpr (std::is_void_v<typename BodyResult::value_type>) {
          return internal::Succeeded<Result>();
        } else {
          return std::move(*result);
        }
      }
      err = std::move(result.error());
      if (!internal::Owner::Holds(err)) {
        err = internal::FailureWithoutError(SourceLocation{});
      }
    } else if constexpr (std::same_as<BodyResult, Error>) {
      err = std::invoke(std::forward<Body>(body));
      if (!internal::Owner::Holds(err)) {
        return internal::Succeeded<Result>();
      }
    } else if constexpr (std::is_void_v<BodyResult>) {
      std::invoke(std::forward<Body>(body));
      return internal::Succeeded<Result>();
    } else {
      return std::invoke(std::forward<Body>(body));
    }
#if defined(__cpp_exceptions)
  } catch (...) {
    err = FromCurrentException(SourceLocation{});
  }
#endif
  return internal::HandleAs<Result>(err, &err, std::forward<Handlers>(handlers)...);
}
SENTINEL_INTERNAL_CHECKED_END

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_HANDLE_H_
