// internal/propagation.h: how Fail(), the propagation macros, Attach() and the exception bridge
// are made. Included by owned_errors.h, after the interface it declares; nothing here is part of
// that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_PROPAGATION_H_
#define SENTINEL_ERRORS_INTERNAL_PROPAGATION_H_

#ifndef SENTINEL_ERRORS_OWNED_ERRORS_H_
#error "internal/propagation.h is included by owned_errors.h; include that instead"
#endif

#include <ostream>
#if defined(__cpp_lib_format)
#include <format>
#endif

#if defined(__cpp_exceptions) && (defined(__GLIBCXX__) || defined(_LIBCPP_VERSION))
#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#endif

// NOLINTBEGIN(cppcoreguidelines-macro-usage,bugprone-macro-parentheses): what the macros expand
// to must be macros too, and `lhs` may be a declaration, which parentheses would break
#define SENTINEL_INTERNAL_CONCAT_(a, b) a##b
#define SENTINEL_INTERNAL_CONCAT(a, b) SENTINEL_INTERNAL_CONCAT_(a, b)
// The name after the given arguments: with one argument more or fewer, the one before or after.
#define SENTINEL_INTERNAL_PICK_2(first, second, name, ...) name
#define SENTINEL_INTERNAL_PICK_3(first, second, third, name, ...) name
// `lhs` without the parentheses around it, if it has them. SENTINEL_INTERNAL_PARENS_ is put before
// it, which a parenthesized `lhs` expands, leaving what the parentheses held after it; then the
// name SENTINEL_INTERNAL_PARENS_, which stays, is made an empty macro's by pasting before it.
#define SENTINEL_INTERNAL_UNPARENTHESIZED(lhs) SENTINEL_INTERNAL_DROP(SENTINEL_INTERNAL_PARENS_ lhs)
#define SENTINEL_INTERNAL_PARENS_(...) SENTINEL_INTERNAL_PARENS_ __VA_ARGS__
#define SENTINEL_INTERNAL_DROP(...) SENTINEL_INTERNAL_DROP_(__VA_ARGS__)
#define SENTINEL_INTERNAL_DROP_(...) SENTINEL_INTERNAL_DROP_##__VA_ARGS__
#define SENTINEL_INTERNAL_DROP_SENTINEL_INTERNAL_PARENS_

#define SENTINEL_INTERNAL_RETURN_IF_ERROR(expr)                                         \
  do {                                                                                  \
    if (auto&& sentinel_internal_result = (expr);                                       \
        ::sentinel::internal::Failed(sentinel_internal_result)) {                       \
      return ::sentinel::internal::FailureOf(                                           \
          static_cast<decltype(sentinel_internal_result)&&>(sentinel_internal_result)); \
    }                                                                                   \
  } while (false)

#define SENTINEL_INTERNAL_RETURN_IF_ERROR_WRAPPED(expr, context)                            \
  do {                                                                                      \
    if (auto&& sentinel_internal_result = (expr);                                           \
        ::sentinel::internal::Failed(sentinel_internal_result)) {                           \
      return ::sentinel::Fail(::sentinel::Wrap(                                             \
          ::sentinel::internal::ErrorOf(                                                    \
              static_cast<decltype(sentinel_internal_result)&&>(sentinel_internal_result)), \
          (context)));                                                                      \
    }                                                                                       \
  } while (false)

#define SENTINEL_INTERNAL_ASSIGN_OR_RETURN(result, lhs, expr)                        \
  auto&& result = (expr);                                                            \
  if (::sentinel::internal::Failed(result)) {                                        \
    return ::sentinel::internal::FailureOf(static_cast<decltype(result)&&>(result)); \
  }                                                                                  \
  SENTINEL_INTERNAL_UNPARENTHESIZED(lhs) = *static_cast<decltype(result)&&>(result)

#define SENTINEL_INTERNAL_ASSIGN_OR_RETURN_WRAPPED(result, lhs, expr, context)               \
  auto&& result = (expr);                                                                    \
  if (::sentinel::internal::Failed(result)) {                                                \
    return ::sentinel::Fail(::sentinel::Wrap(                                                \
        ::sentinel::internal::ErrorOf(static_cast<decltype(result)&&>(result)), (context))); \
  }                                                                                          \
  SENTINEL_INTERNAL_UNPARENTHESIZED(lhs) = *static_cast<decltype(result)&&>(result)
// NOLINTEND(cppcoreguidelines-macro-usage,bugprone-macro-parentheses)

namespace sentinel {
inline namespace v1 {

inline Failure::Failure(Error err) noexcept : error_(std::move(err)) {
  assert(error_ && "sentinel::Fail: a failure reported without an error");
  if (!error_) {
    error_ = kFailureWithoutError;
  }
}

namespace internal {

// Whether what a propagation macro evaluated holds an error.
constexpr bool Failed(const Error& err) noexcept { return static_cast<bool>(err); }
template <ExpectedOfError Result>
constexpr bool Failed(const Result& result) noexcept {
  return !result.has_value();
}

// The error that it holds, taken from it where it is an rvalue.
inline Error ErrorOf(const Error& err) noexcept { return err; }
inline Error ErrorOf(Error&& err) noexcept { return std::move(err); }
template <class Result>
requires ExpectedOfError<std::remove_cvref_t<Result>> Error ErrorOf(Result&& result)
noexcept { return std::forward<Result>(result).error(); }

template <class Result>
Failure FailureOf(Result&& result) noexcept {
  return Failure(ErrorOf(std::forward<Result>(result)), AsGot{});
}

// The error that Attach() makes: it wraps the error it was given, whose text is its own, and
// keeps the value. Made in place, since its list views an array of its own.
template <class T>
class Attached final : public ErrorKind<Attached<T>> {
 public:
  static constexpr bool kSentinelWrapsOnlyOlder = true;  // its cause was made before it
  Attached(sentinel::Error cause, T value) noexcept(std::is_nothrow_move_constructible_v<T>)
      : cause_(std::move(cause)), wrapped_{cause_}, value_(std::move(value)) {}

  [[nodiscard]] std::string_view Error() const noexcept override { return cause_->Error(); }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }
  [[nodiscard]] constexpr const T& Value() const noexcept { return value_; }

  [[nodiscard]] const sentinel::Error& Cause() const noexcept { return cause_; }

  // What it tells the verbose form and SourceOf() of itself.
  static constexpr const OwnedKindHooks* SentinelOwnedHooks() noexcept;

 private:
  sentinel::Error cause_;
  std::array<ErrorRef, 1> wrapped_;
  T value_;
};

template <class T>
const Attached<T>& AsAttached(const ErrorValue& err) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return static_cast<const Attached<T>&>(err);
}

// Writes an attached T with its operator<<, or else, where <format> has it, its std::formatter;
// null for a T that can be printed neither way.
template <class T>
constexpr void (*WriterOfAttached())(std::ostream&, const ErrorValue&) {
  if constexpr (requires(std::ostream & out, const T& value) { out << value; }) {
    return [](std::ostream& out, const ErrorValue& err) { out << AsAttached<T>(err).Value(); };
#if defined(__cpp_lib_format)
  } else if constexpr (std::is_default_constructible_v<std::formatter<T, char>>) {
    return [](std::ostream& out, const ErrorValue& err) {
      out << std::format("{}", AsAttached<T>(err).Value());
    };
#endif
  } else {
    return nullptr;
  }
}

template <class T>
SENTINEL_IMAGE_LOCAL inline constexpr OwnedKindHooks kAttachedHooks{
    .where =
        [](const ErrorValue& err) noexcept {
          return Recorded(OwnerOfFirst(AsAttached<T>(err)).where);
        },
    .kept = [](const ErrorValue& err,
               std::size_t /*index*/) noexcept { return &AsAttached<T>(err).Cause(); },
    .write_value = WriterOfAttached<T>()};

template <class T>
constexpr const OwnedKindHooks* Attached<T>::SentinelOwnedHooks() noexcept {
  return &kAttachedHooks<T>;
}

}  // namespace internal

template <class T>
Error Attach(Error err, T value, SourceLocation where) {
  static_assert(!std::is_reference_v<T> && !std::is_const_v<T>);
  if (!err) {
    return {};
  }
  return internal::MakeErrorAt<internal::Attached<T>>(where, std::move(err), std::move(value));
}

template <class T>
requires(!ErrorKindType<T>) constexpr const T* Find(ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept {
  if (const auto* const attached = Find<internal::Attached<T>>(err)) {
    return &attached->Value();
  }
  return nullptr;
}

#if defined(__cpp_exceptions)
namespace internal {

// The name of the type of the exception being handled, where the C++ runtime tells it.
inline std::string CurrentExceptionTypeName() {
#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
  if (const std::type_info* type = abi::__cxa_current_exception_type(); type != nullptr) {
    int status = 0;
    char* const demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = demangled != nullptr ? demangled : type->name();
    std::free(demangled);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
    return name;
  }
#endif
  return "an exception of unknown type";
}

}  // namespace internal

inline ErrorException::ErrorException(Error err)
    : error_(std::move(err)),
      what_(MakeError<SentinelError>(std::string(error_ ? error_->Error() : kNoErrorText) + '\0')) {
}

inline const char* ErrorException::what() const noexcept { return what_->Error().data(); }

inline Error FromCurrentException(SourceLocation where) {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    return {};
  }
  try {
    std::rethrow_exception(current);
  } catch (const ErrorException& exception) {
    return exception.error();
  } catch (const std::exception& exception) {
    return internal::MakeErrorAt<ExceptionError>(where, current, exception.what());
  } catch (...) {
    return internal::MakeErrorAt<ExceptionError>(where, current,
                                                 internal::CurrentExceptionTypeName());
  }
}

inline void ThrowIfError(Error err) {
  if (err) {
    throw ErrorException(std::move(err));
  }
}
#endif

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_PROPAGATION_H_
