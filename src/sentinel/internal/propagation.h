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

#include <type_traits>
#include <typeinfo>
#endif
#include <system_error>
#if defined(__cpp_exceptions)
#include <array>
#endif

// NOLINTBEGIN(cppcoreguidelines-macro-usage,bugprone-macro-parentheses): what the macros expand
// to must be macros too, and `lhs` may be a declaration, which parentheses would break
#define SENTINEL_INTERNAL_CONCAT_(a, b) a##b
#define SENTINEL_INTERNAL_CONCAT(a, b) SENTINEL_INTERNAL_CONCAT_(a, b)
// The name after the given arguments: with one argument more or fewer, the one before or after.
#define SENTINEL_INTERNAL_PICK_2(first, second, name, ...) name
// `lhs` without the parentheses around it, if it has them. SENTINEL_INTERNAL_PARENS_ is put before
// it, which a parenthesized `lhs` expands, leaving what the parentheses held after it; then the
// name SENTINEL_INTERNAL_PARENS_, which stays, is made an empty macro's by pasting before it.
#define SENTINEL_INTERNAL_UNPARENTHESIZED(lhs) SENTINEL_INTERNAL_DROP(SENTINEL_INTERNAL_PARENS_ lhs)
#define SENTINEL_INTERNAL_PARENS_(...) SENTINEL_INTERNAL_PARENS_ __VA_ARGS__
#define SENTINEL_INTERNAL_DROP(...) SENTINEL_INTERNAL_DROP_(__VA_ARGS__)
#define SENTINEL_INTERNAL_DROP_(...) SENTINEL_INTERNAL_DROP_##__VA_ARGS__
#define SENTINEL_INTERNAL_DROP_SENTINEL_INTERNAL_PARENS_

#define SENTINEL_INTERNAL_PICK_4(first, second, third, fourth, name, ...) name

// The expression is bound by reference: the statement's own scope ends before anything could
// refer to it. `ret` is `return`, or `co_return` in a coroutine; `macro` the name in messages.
#define SENTINEL_INTERNAL_RETURN_IF_ERROR(ret, macro, result, expr)                     \
  do {                                                                                  \
    auto&& result = (expr);                                                             \
    static_assert(::sentinel::internal::kPropagates<decltype(result)>, macro            \
                  "(expr): expr is a sentinel::Error, or an expected whose error is a " \
                  "sentinel::Error");                                                   \
    if (::sentinel::internal::Failed(result)) {                                         \
      ret ::sentinel::internal::PassOn(sentinel_internal_on_failure,                    \
                                       static_cast<decltype(result)&&>(result));        \
    }                                                                                   \
  } while (false)

#define SENTINEL_INTERNAL_RETURN_IF_ERROR_WRAPPED(ret, macro, result, expr, context)               \
  do {                                                                                             \
    auto&& result = (expr);                                                                        \
    static_assert(::sentinel::internal::kPropagates<decltype(result)>, macro                       \
                  "(expr, context): expr is a sentinel::Error, or an expected whose error "        \
                  "is a sentinel::Error");                                                         \
    if (::sentinel::internal::Failed(result)) {                                                    \
      ret ::sentinel::internal::PassOn(                                                            \
          sentinel_internal_on_failure,                                                            \
          ::sentinel::internal::WithContext(                                                       \
              ::sentinel::internal::ErrorOf(static_cast<decltype(result)&&>(result)), (context))); \
    }                                                                                              \
  } while (false)

// The expected is kept by value, in the enclosing scope, which `lhs` is declared in: a reference
// that `lhs` declares refers to it, never into a temporary of `expr`. Its declaration comes
// first, so that where the macro is the unbraced body of an `if` or a loop, whose scope ends with
// it, its name is what the compiler says is not declared. Where `lhs` is split by a comma, the
// assertion in its initializer is the first message, before what the split makes of the rest.
// (A lambda in an unevaluated operand, so that nothing is called, and the assertion in its body
// is made where it is written.)
#define SENTINEL_INTERNAL_CHECK_LHS(lhs, macro)                                          \
  static_cast<void>(sizeof([] {                                                          \
    static_assert(::sentinel::internal::PairedBrackets(#lhs), macro                      \
                  ": lhs has a comma outside parentheses; put it in parentheses, as in " \
                  "(auto [key, value])");                                                \
  }))

#define SENTINEL_INTERNAL_ASSIGN_OR_RETURN(ret, macro, result, lhs, expr)                \
  auto result = (SENTINEL_INTERNAL_CHECK_LHS(lhs, macro "(lhs, expr)"), (expr));         \
  static_assert(::sentinel::internal::kIsExpectedOfError<decltype(result)>, macro        \
                "(lhs, expr): expr is an expected whose error is a sentinel::Error; a "  \
                "plain Error is passed on by SENTINEL_RETURN_IF_ERROR");                 \
  if (::sentinel::internal::Failed(result)) {                                            \
    ret ::sentinel::internal::PassOn(sentinel_internal_on_failure, ::std::move(result)); \
  }                                                                                      \
  SENTINEL_INTERNAL_UNPARENTHESIZED(lhs) = ::sentinel::internal::ValueOf(::std::move(result))

#define SENTINEL_INTERNAL_ASSIGN_OR_RETURN_WRAPPED(ret, macro, result, lhs, expr, context)    \
  auto result = (SENTINEL_INTERNAL_CHECK_LHS(lhs, macro "(lhs, expr, context)"), (expr));     \
  static_assert(::sentinel::internal::kIsExpectedOfError<decltype(result)>, macro             \
                "(lhs, expr, context): expr is an expected whose error is a "                 \
                "sentinel::Error; a plain Error is passed on by SENTINEL_RETURN_IF_ERROR");   \
  if (::sentinel::internal::Failed(result)) {                                                 \
    ret ::sentinel::internal::PassOn(                                                         \
        sentinel_internal_on_failure,                                                         \
        ::sentinel::internal::WithContext(::sentinel::internal::ErrorOf(::std::move(result)), \
                                          (context)));                                        \
  }                                                                                           \
  SENTINEL_INTERNAL_UNPARENTHESIZED(lhs) = ::sentinel::internal::ValueOf(::std::move(result))

// Four arguments are an `lhs` with a comma outside parentheses, and a context.
#define SENTINEL_INTERNAL_ASSIGN_OR_RETURN_COMMA(ret, macro, result, ...)     \
  static_assert(false, macro                                                  \
                "(lhs, expr, context): lhs has a comma outside parentheses; " \
                "put it in parentheses, as in (auto [key, value])")

// The scope guard: a reference to the guard it hides, under a name of its own, and the guard,
// which hides it; in its own initializer, the guard's name would be the guard itself. Declaring
// it in an inner scope hides the outer one's, which it adds to, on purpose. The statement after
// it is there for the semicolon that follows the macro.
#define SENTINEL_INTERNAL_ON_FAILURE(outer, ...)                                             \
  const auto& outer = sentinel_internal_on_failure;                                          \
  SENTINEL_INTERNAL_HIDING_BEGIN const ::sentinel::internal::OnFailureScope                  \
      sentinel_internal_on_failure(outer, [&](const auto& attach) { attach(__VA_ARGS__); }); \
  SENTINEL_INTERNAL_HIDING_END static_assert(true)
#if defined(__GNUC__)
#define SENTINEL_INTERNAL_HIDING_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wshadow\"")
#define SENTINEL_INTERNAL_HIDING_END _Pragma("GCC diagnostic pop")
#else
#define SENTINEL_INTERNAL_HIDING_BEGIN
#define SENTINEL_INTERNAL_HIDING_END
#endif
// NOLINTEND(cppcoreguidelines-macro-usage,bugprone-macro-parentheses)

// What the propagation macros find under this name where no SENTINEL_ON_FAILURE is in scope: a
// function, which a guard's variable hides without a warning of shadowing.
inline void sentinel_internal_on_failure() noexcept {}

namespace sentinel {
inline namespace v1 {
namespace internal {

// The name of an exception's type, as C++ spells it (std::runtime_error), for
// FromCurrentException(). In exception_names.cpp, which demangles each name once.
[[nodiscard]] SENTINEL_API std::string ExceptionTypeName(const std::type_info& type);

// A CodeError of `code` whose text is `text`, in one allocation; for FromCurrentException() of a
// std::system_error. In system_errors.cpp.
[[nodiscard]] SENTINEL_API Error CodeErrorWithText(std::error_code code, std::string_view text,
                                                   SourceLocation where);

// A failure without an error, made at `where`, after its report through the handler: an error
// that matches kFailureWithoutError and records where; kFailureWithoutError itself where there is
// not the memory for one. In owned_errors.cpp.
[[nodiscard]] SENTINEL_API Error FailureWithoutError(SourceLocation where) noexcept;

// An Error that refers to `constant` from a block of its own, which can carry the mark that the
// failure is still to be looked at; `constant` itself where there is not the memory for a block.
// For Fail() in checked code. In owned_errors.cpp.
[[nodiscard]] SENTINEL_API Error ConstantInBlock(const ErrorValue& constant) noexcept;

SENTINEL_INTERNAL_CHECKED_BEGIN
// Marks a failure that checked code returns as still to be looked at by its caller.
SENTINEL_INTERNAL_ALWAYS_INLINE inline void MarkFailure([[maybe_unused]] Error& err) noexcept {
#if SENTINEL_CHECKED
  Owner* owner = Owner::Of(err);
  if (owner == nullptr) {
    err = ConstantInBlock(*err);
    owner = Owner::Of(err);
  }
  if (owner != nullptr) {
    Arm(*owner);
  }
#endif
}
SENTINEL_INTERNAL_CHECKED_END

}  // namespace internal

SENTINEL_INTERNAL_CHECKED_BEGIN
// Whether it holds an error is no look at it: the failure is passed on, and its caller looks.
SENTINEL_INTERNAL_ALWAYS_INLINE inline Failure Fail(Error err, SourceLocation where) noexcept {
  if (!internal::Owner::Holds(err)) [[unlikely]] {
    err = internal::FailureWithoutError(where);
  }
  internal::MarkFailure(err);
  return Failure(std::move(err), internal::FailureMadeReady{});
}
SENTINEL_INTERNAL_CHECKED_END

namespace internal {

// What the propagation macros take: an Error, or an expected whose error is an Error.
template <class Result>
inline constexpr bool kIsExpectedOfError = ExpectedOfError<std::remove_cvref_t<Result>>;
template <class Result>
inline constexpr bool kPropagates =
    std::same_as<std::remove_cvref_t<Result>, Error> || kIsExpectedOfError<Result>;

// Whether what a propagation macro evaluated holds an error: no look at the error, which the
// macro passes on for its caller to look at. Anything else, which the macro's static_assert
// refuses, is taken as holding none, so that the assertion is the one message.
inline bool Failed(const Error& err) noexcept { return Owner::Holds(err); }
template <ExpectedOfError Result>
constexpr bool Failed(const Result& result) noexcept {
  return !result.has_value();
}
template <class Other>
constexpr bool Failed(const Other& /*refused*/) noexcept {
  return false;
}

// The error that it holds, taken from it where it is an rvalue.
inline Error ErrorOf(const Error& err) noexcept { return err; }
inline Error ErrorOf(Error&& err) noexcept { return std::move(err); }
template <class Result>
requires ExpectedOfError<std::remove_cvref_t<Result>> Error ErrorOf(Result&& result)
noexcept { return std::forward<Result>(result).error(); }
template <class Other>
requires(!kPropagates<Other>) Error ErrorOf(Other&& /*refused*/)
noexcept { return {}; }

// The value of an expected that SENTINEL_ASSIGN_OR_RETURN moves into its `lhs`.
template <class Result>
requires ExpectedOfError<std::remove_cvref_t<Result>>
decltype(auto) ValueOf(Result&& result) noexcept { return *std::forward<Result>(result); }
// What stands in for the value of anything else, which the macro's static_assert refuses.
struct Refused {
  template <class Any>
  operator Any() const;  // NOLINT(google-explicit-constructor): declared, never called
};
template <class Other>
requires(!ExpectedOfError<std::remove_cvref_t<Other>>) Refused ValueOf(Other&& /*refused*/)
noexcept { return {}; }

// Whether the brackets of an `lhs`, as the preprocessor spelled it, are paired: one that is
// split by a comma outside parentheses is not.
constexpr bool PairedBrackets(std::string_view lhs) noexcept {
  int open = 0;
  for (const char c : lhs) {
    open += c == '[' || c == '(' || c == '{' || c == '<' ? 1 : 0;
    open -= c == ']' || c == ')' || c == '}' || c == '>' ? 1 : 0;
  }
  return open == 0;
}

SENTINEL_INTERNAL_CHECKED_BEGIN
// What the propagation macros return: `result`'s error, made ready as Fail() does, where the
// macro is used; made in place, with nothing between the error and the Failure but the test of
// whether there is one.
// The error is tested where it lies, and an empty one is replaced there, before it is taken:
// so that no call follows the move on either path, and the path of an error that is there is one
// test longer than returning it by hand, and stores nothing more.
template <class Result>
SENTINEL_INTERNAL_ALWAYS_INLINE inline Failure FailureOf(
    Result&& result, SourceLocation where = StdSourceLocation::current()) noexcept {
  if constexpr (std::is_const_v<std::remove_reference_t<Result>>) {
    Error err = ErrorOf(result);
    if (!Owner::Holds(err)) [[unlikely]] {
      err = FailureWithoutError(where);
    }
    MarkFailure(err);
    return Failure(std::move(err), FailureMadeReady{});
  } else {
    Error& held = [&]() -> Error& {
      if constexpr (kIsExpectedOfError<Result>) {
        return result.error();
      } else {
        return result;
      }
    }();
    if (!Owner::Holds(held)) [[unlikely]] {
      held = FailureWithoutError(where);
    }
    Error err = std::move(held);
    MarkFailure(err);
    return Failure(std::move(err), FailureMadeReady{});
  }
}
SENTINEL_INTERNAL_CHECKED_END

SENTINEL_INTERNAL_CHECKED_BEGIN
// What a propagation macro's context makes of the error it passes on: a text, or what converts
// to one, wraps it as Wrap() does; any other value is attached to it, as Attach() does.
template <class Context>
Error WithContext(Error err, Context&& context,
                  SourceLocation where = StdSourceLocation::current()) {
  if constexpr (std::is_convertible_v<Context&&, std::string_view>) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-array-to-pointer-decay): a literal's view
    const std::string_view text = context;
    return Wrap(std::move(err), text, where);
  } else {
    return Attach(std::move(err), std::forward<Context>(context), where);
  }
}

// SENTINEL_ON_FAILURE's guard: what it attaches, and the guard it hides, whose values go after
// its own, so that the nearest scope's come first. It refers to the enclosing function's
// variables, and so is neither copied nor moved: a lambda that copies what it uses cannot take
// it out of the function.
template <class Outer, class Values>
class OnFailureScope {
 public:
  OnFailureScope(const Outer& outer, Values values) noexcept
      : outer_(outer), values_(std::move(values)) {}
  OnFailureScope(const OnFailureScope&) = delete;
  OnFailureScope& operator=(const OnFailureScope&) = delete;
  OnFailureScope(OnFailureScope&&) = delete;
  OnFailureScope& operator=(OnFailureScope&&) = delete;
  ~OnFailureScope() = default;

  [[nodiscard]] Error AddTo(Error err, SourceLocation where) const {
    values_([&](auto&&... values) {
      ((err = Attach(std::move(err), std::forward<decltype(values)>(values), where)), ...);
    });
    if constexpr (std::is_function_v<Outer>) {
      return err;
    } else {
      return outer_.AddTo(std::move(err), where);
    }
  }

 private:
  const Outer& outer_;
  Values values_;
};
template <class Outer, class Values>
OnFailureScope(const Outer&, Values) -> OnFailureScope<Outer, Values>;

// What a propagation macro returns: what FailureOf() makes of what it was given, where no guard
// is in scope; else the same of the error with the guards' values attached, out of line, so that
// the guarded function's own code is what it would be without the guard.
template <class Result>
SENTINEL_INTERNAL_ALWAYS_INLINE inline Failure PassOn(
    void (&/*no guard*/)() noexcept, Result&& result,
    SourceLocation where = StdSourceLocation::current()) noexcept {
  return FailureOf(std::forward<Result>(result), where);
}
template <class Outer, class Values, class Result>
SENTINEL_INTERNAL_NOINLINE Failure PassOn(const OnFailureScope<Outer, Values>& scope,
                                          Result&& result,
                                          SourceLocation where = StdSourceLocation::current()) {
  return FailureOf(scope.AddTo(ErrorOf(std::forward<Result>(result)), where), where);
}
SENTINEL_INTERNAL_CHECKED_END

// The text of `err` where it is an attachment: that of the first error below it that is none,
// found in a loop, so that a chain of attachments of any length takes no stack. Attachments are
// the only kinds with hooks for the verbose form (OwnedKindHooks), and wrap their cause alone.
inline std::string_view TextBelowAttachments(const ErrorValue& err) noexcept {
  const ErrorValue* below = &err;
  while (below->KindInfo().owned_hooks != nullptr) {
    below = &*below->Wrapped().front();
  }
  return below->Error();
}

// The error that Attach() makes: it wraps the error it was given, whose text is its own, and
// keeps the value. Made in place, since its list views an array of its own, and from the value
// moved in, so that a value of N bytes needs N bytes of stack. Equal to itself alone.
template <class T>
class Attached final : public ErrorKind<Attached<T>> {
 public:
  static constexpr bool kSentinelWrapsOnlyOlder = true;  // its cause was made before it
  static constexpr bool kSentinelEqualByIdentity = true;
  Attached(sentinel::Error cause, T&& value) noexcept(std::is_nothrow_move_constructible_v<T>)
      : cause_(std::move(cause)), wrapped_{cause_}, value_(std::move(value)) {}

  [[nodiscard]] std::string_view Error() const noexcept override {
    return TextBelowAttachments(*wrapped_.front());
  }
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

// Writes an attached T with its Printer, where one is specialised, or else its operator<<, or
// else, where <format> has it, its std::formatter; null for a T that can be printed no way.
template <class T>
constexpr void (*WriterOfAttached())(std::ostream&, const ErrorValue&) {
  if constexpr (requires(std::ostream & out, const T& value) { Printer<T>::Print(out, value); }) {
    return [](std::ostream& out, const ErrorValue& err) {
      Printer<T>::Print(out, AsAttached<T>(err).Value());
    };
  } else if constexpr (requires(std::ostream & out, const T& value) { out << value; }) {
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

// The signature the compiler gives this function for T, which spells T's name, for the field
// names of types that give none.
template <class T>
constexpr std::string_view PrettySignature() noexcept {
#if defined(__GNUC__) || defined(__clang__)
  return __PRETTY_FUNCTION__;  // NOLINT(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
#elif defined(_MSC_VER)
  return __FUNCSIG__;
#else
  return {};
#endif
}
inline constexpr std::size_t kPrettyStart = PrettySignature<double>().find(kKnownName);
inline constexpr std::size_t kPrettyAfter =
    PrettySignature<double>().size() - kPrettyStart - kKnownName.size();

// The field name of an attached T (see FieldName<T>).
template <class T>
constexpr std::string_view FieldNameOf() noexcept {
  if constexpr (requires { FieldName<T>::kValue; }) {
    return FieldName<T>::kValue;
  } else if constexpr (requires { T::kSentinelFieldName; }) {
    return T::kSentinelFieldName;
  } else if constexpr (kPrettyStart == std::string_view::npos) {
    return "value";
  } else {
    constexpr std::string_view signature = PrettySignature<T>();
    return signature.substr(kPrettyStart, signature.size() - kPrettyStart - kPrettyAfter);
  }
}

// Writes an attached T with its JsonForm; null for a T that has none.
template <class T>
constexpr void (*JsonWriterOfAttached())(std::string&, const ErrorValue&) {
  if constexpr (requires(std::string & out, const T& value) { JsonForm<T>::Write(out, value); }) {
    return [](std::string& out, const ErrorValue& err) {
      JsonForm<T>::Write(out, AsAttached<T>(err).Value());
    };
  } else {
    return nullptr;
  }
}

template <class T>
SENTINEL_IMAGE_LOCAL inline constexpr AttachedValueHooks kAttachedValueHooks{
    .field_name = FieldNameOf<T>(), .write_json = JsonWriterOfAttached<T>()};

template <class T>
SENTINEL_IMAGE_LOCAL inline constexpr OwnedKindHooks kAttachedHooks{
    .where =
        [](const ErrorValue& err) noexcept {
          return Recorded(OwnerOfFirst(AsAttached<T>(err)).where);
        },
    .kept =
        [](const ErrorValue& err, std::size_t index) noexcept {
          // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): read back as itself
          return index == kValueHooksIndex
                     ? reinterpret_cast<const sentinel::Error*>(&kAttachedValueHooks<T>)
                     : &AsAttached<T>(err).Cause();
          // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
        },
    .write_value = WriterOfAttached<T>()};

template <class T>
constexpr const OwnedKindHooks* Attached<T>::SentinelOwnedHooks() noexcept {
  return &kAttachedHooks<T>;
}

// What Attach() keeps of a value of type T, and how: a text as a std::string (a null pointer as
// an empty one), what Unowned() gives as itself, anything else as it is; and what it checks
// (Attachable()), which for Unowned() is the wrapper that says the caller keeps it alive.
template <class T>
struct Kept {
  using Type = T;
  using Checked = T;
  static T&& Of(T&& value) noexcept { return std::move(value); }
};
template <class Char>
requires std::same_as < std::remove_const_t<Char>,
char > struct Kept<Char*> {
  using Type = std::string;
  using Checked = std::string;
  static std::string Of(const char* text) { return text == nullptr ? std::string() : text; }
};
template <class T>
struct Kept<Unowned<T>> {
  using Type = T;
  using Checked = Unowned<T>;
  static T&& Of(Unowned<T>&& unowned) noexcept { return std::move(unowned.value); }
};

// The types that refer to what they do not own, which Attach() refuses unless they come as
// Unowned(): views, pointers (but to functions) and references.
template <class T>
inline constexpr bool kRefersToWhatItDoesNotOwn =
    std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>;
template <class Char, class Traits>
inline constexpr bool kRefersToWhatItDoesNotOwn<std::basic_string_view<Char, Traits>> = true;
template <class Element, std::size_t kExtent>
inline constexpr bool kRefersToWhatItDoesNotOwn<std::span<Element, kExtent>> = true;
template <class T>
inline constexpr bool kRefersToWhatItDoesNotOwn<std::reference_wrapper<T>> = true;

// Refuses, while compiling, what Attach() could not give back, each with what to do instead:
// `Given` as the caller gave it, kept as `Type`.
template <class Given, class Type>
constexpr bool Attachable() {
  static_assert(!std::derived_from<Type, ErrorValue> && !std::same_as<Type, sentinel::Error> &&
                    !std::same_as<Type, ErrorRef>,
                "sentinel::Attach(err, value): the value is an error, which Find<T>() would not "
                "reach; Wrap() or Join() it with err instead");
  static_assert(!kRefersToWhatItDoesNotOwn<Given>,
                "sentinel::Attach(err, value): the value is a pointer, a view or a reference, "
                "which would go on referring to what may die before the error; attach what it "
                "refers to, or give it as sentinel::Unowned(value) where the caller keeps that "
                "alive");
  static_assert(std::is_nothrow_destructible_v<Type>,
                "sentinel::Attach(err, value): the value's destructor may throw, which would end "
                "the program when the error is dropped");
  return true;
}

}  // namespace internal

SENTINEL_INTERNAL_CHECKED_BEGIN
template <class T>
Error Attach(Error err, T value, SourceLocation where) {
  using Kept = internal::Kept<T>;
  static_assert(internal::Attachable<typename Kept::Checked, typename Kept::Type>());
  if (!internal::Owner::Holds(err)) {
    return {};
  }
  // An attachment to a constant begins a failure; one to an owned error adds to it.
  const bool origin = internal::Owner::Of(err) == nullptr;
  Error attached = internal::MakeOwnedAt<internal::Attached<typename Kept::Type>>(
      where, origin, std::move(err), Kept::Of(std::move(value)));
  internal::MarkMade(attached);
  return attached;
}
SENTINEL_INTERNAL_CHECKED_END

template <class T>
requires(!ErrorKindType<std::remove_cv_t<T>>) constexpr const T* Find(
    ErrorRef err SENTINEL_LIFETIME_BOUND) noexcept {
  if (const auto* const attached = Find<internal::Attached<std::remove_cv_t<T>>>(err)) {
    return &attached->Value();
  }
  return nullptr;
}

inline std::ostream& operator<<(std::ostream& out, const ExceptionType& type) {
  return out << type.value;
}

#if defined(__cpp_exceptions)
namespace internal {

// The name of the type of the exception being handled, where the C++ runtime tells it.
inline std::string CurrentExceptionTypeName() {
#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
  if (const std::type_info* type = abi::__cxa_current_exception_type(); type != nullptr) {
    return ExceptionTypeName(*type);
  }
#endif
  return "an exception of unknown type";
}

#if defined(__GLIBCXX__) && (defined(__cpp_rtti) || defined(__GXX_RTTI)) && \
    (!defined(_GLIBCXX_INLINE_VERSION) || _GLIBCXX_INLINE_VERSION == 0)
// With libstdc++, an exception is read where it is held, as a catch clause would find it,
// rather than thrown again to be caught: rethrowing unwinds, and takes most of what turning an
// exception into an error costs. libstdc++'s std::exception_ptr is the address of the thrown
// object alone (part of its ABI), and its type_info's __do_catch() is what its catch clauses
// ask: whether a handler of a type catches the thrown type, with the object's address adjusted
// to that type's part of it.
#define SENTINEL_INTERNAL_READS_HELD_EXCEPTIONS 1  // NOLINT(cppcoreguidelines-macro-usage)

// The exception that `held` holds as a `Handled`, as `catch (const Handled&)` would give it, or
// null where that would not catch it.
template <class Handled>
const Handled* HeldAs(const std::exception_ptr& held, const std::type_info& thrown) noexcept {
  static_assert(std::is_standard_layout_v<std::exception_ptr> &&
                sizeof(std::exception_ptr) == sizeof(void*));
  // A class of standard layout and its first member have one address.
  void* object = *reinterpret_cast<void* const*>(&held);  // NOLINT(*-reinterpret-cast)
  return typeid(Handled).__do_catch(&thrown, &object, 1) ? static_cast<const Handled*>(object)
                                                         : nullptr;
}
#endif

SENTINEL_INTERNAL_CHECKED_BEGIN
// The error of an exception that is no ErrorException, from what handlers of std::system_error
// and of std::exception catch of it (null where they catch nothing), and its type's name.
inline Error ErrorOfCaught(const std::exception_ptr& current, const std::system_error* system_error,
                           const std::exception* exception, std::string type,
                           SourceLocation where) {
  Error err;
  if (system_error != nullptr) {
    err = CodeErrorWithText(system_error->code(), system_error->what(), where);
  } else if (exception != nullptr) {
    err = MakeErrorAt<ExceptionError>(where, current, exception->what());
  } else {
    err = MakeErrorAt<ExceptionError>(where, current, type);
  }
  return Attach(std::move(err), ExceptionType{std::move(type)}, where);
}

// The exception `current` as an error of its own, leaving aside any exception it holds.
inline Error ErrorOfOneException(const std::exception_ptr& current, SourceLocation where) {
#if defined(SENTINEL_INTERNAL_READS_HELD_EXCEPTIONS)
  if (const std::type_info* const thrown = current.__cxa_exception_type(); thrown != nullptr) {
    if (const auto* exception = HeldAs<ErrorException>(current, *thrown)) {
      return exception->error();
    }
    const auto* system_error = HeldAs<std::system_error>(current, *thrown);
    const std::exception* exception =
        system_error != nullptr ? system_error : HeldAs<std::exception>(current, *thrown);
    return ErrorOfCaught(current, system_error, exception, ExceptionTypeName(*thrown), where);
  }
#endif
  // The type's name is asked in each handler, where the exception rethrown is the one handled.
  try {
    std::rethrow_exception(current);
  } catch (const ErrorException& exception) {
    return exception.error();
  } catch (const std::system_error& exception) {
    return ErrorOfCaught(current, &exception, &exception, CurrentExceptionTypeName(), where);
  } catch (const std::exception& exception) {
    return ErrorOfCaught(current, nullptr, &exception, CurrentExceptionTypeName(), where);
  } catch (...) {
    return ErrorOfCaught(current, nullptr, nullptr, CurrentExceptionTypeName(), where);
  }
}

// The exception that `current` holds as a std::nested_exception, or null.
inline std::exception_ptr NestedIn(const std::exception_ptr& current) noexcept {
#if defined(SENTINEL_INTERNAL_READS_HELD_EXCEPTIONS)
  if (const std::type_info* const thrown = current.__cxa_exception_type(); thrown != nullptr) {
    const auto* nested = HeldAs<std::nested_exception>(current, *thrown);
    return nested != nullptr ? nested->nested_ptr() : nullptr;
  }
#endif
  try {
    std::rethrow_exception(current);
  } catch (const std::nested_exception& nested) {
    return nested.nested_ptr();
  } catch (...) {
    return nullptr;
  }
}

// The exception `current` as an error, with the exceptions it holds, innermost first joined
// under each outer one.
inline Error ErrorOfException(std::exception_ptr current, SourceLocation where) {
  std::exception_ptr inner = NestedIn(current);
  if (!inner) {  // most exceptions hold none, and need no room for levels
    return ErrorOfOneException(current, where);
  }
  constexpr std::size_t kMostLevels = 64;
  std::array<std::exception_ptr, kMostLevels> levels;
  levels[0] = std::move(current);
  std::size_t count = 1;
  for (; inner && count < kMostLevels; inner = NestedIn(inner)) {
    levels.at(count++) = inner;
  }
  Error err = ErrorOfOneException(levels.at(count - 1), where);
  for (std::size_t level = count - 1; level-- > 0;) {
    Error outer = ErrorOfOneException(levels.at(level), where);
    std::string text = std::string(outer->Error()) + ": " + std::string(err->Error());
    err = Describe(Join(outer, err, {}, {}, {}, {}, {}, {}, where), text, where);
  }
  return err;
}
SENTINEL_INTERNAL_CHECKED_END

}  // namespace internal

// Whoever catches it looks at the error it holds: the exception's own is never reported.
inline ErrorException::ErrorException(Error err, SourceLocation where)
    : error_(err ? std::move(err) : internal::FailureWithoutError(where)),
      what_(internal::MakeOwnedAt<SentinelError>(SourceLocation{}, /*origin=*/false,
                                                 std::string(error_->Error()) + '\0')) {
  Ignore(error_);
}

inline const char* ErrorException::what() const noexcept { return what_->Error().data(); }

SENTINEL_INTERNAL_CHECKED_BEGIN
inline Error FromCurrentException(SourceLocation where) {
  const std::exception_ptr current = std::current_exception();
  Error err =
      current ? internal::ErrorOfException(current, where) : internal::FailureWithoutError(where);
  internal::MarkMade(err);
  return err;
}
SENTINEL_INTERNAL_CHECKED_END

inline void ThrowIfError(Error err) {
  if (err) {
    throw ErrorException(std::move(err));
  }
}
#endif

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_PROPAGATION_H_
