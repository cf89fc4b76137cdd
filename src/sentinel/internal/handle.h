// internal/handle.h: how Handle() serves its handlers' parameters. Included by handle.h, after
// the interface it declares; nothing here is part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_HANDLE_H_
#define SENTINEL_ERRORS_INTERNAL_HANDLE_H_

#ifndef SENTINEL_ERRORS_HANDLE_H_
#error "internal/handle.h is included by handle.h; include that instead"
#endif

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace sentinel {
inline namespace v1 {
namespace internal {

// The parameters and the result of a handler: a function, a pointer to one, or an object with
// one operator() that is not a template (a lambda whose parameters are not `auto`).
template <class Signature>
struct HandlerSignature;
template <class R, class... Params>
struct HandlerSignature<R(Params...)> {
  using Result = R;
  using Parameters = std::tuple<Params...>;
};
template <class R, class... Params>
struct HandlerSignature<R(Params...) noexcept> : HandlerSignature<R(Params...)> {};
template <class R, class... Params>
struct HandlerSignature<R (*)(Params...)> : HandlerSignature<R(Params...)> {};
template <class R, class... Params>
struct HandlerSignature<R (*)(Params...) noexcept> : HandlerSignature<R(Params...)> {};
template <class R, class Class, class... Params>
struct HandlerSignature<R (Class::*)(Params...)> : HandlerSignature<R(Params...)> {};
template <class R, class Class, class... Params>
struct HandlerSignature<R (Class::*)(Params...) const> : HandlerSignature<R(Params...)> {};
template <class R, class Class, class... Params>
struct HandlerSignature<R (Class::*)(Params...) noexcept> : HandlerSignature<R(Params...)> {};
template <class R, class Class, class... Params>
struct HandlerSignature<R (Class::*)(Params...) const noexcept> : HandlerSignature<R(Params...)> {};

template <class Handler>
concept HasCallOperator = requires {
  &Handler::operator();
};

template <class Handler>
struct SignatureOf {
  static_assert(HasCallOperator<Handler>,
                "sentinel::Handle(): a handler is a function, or a lambda or object whose one "
                "operator() is not a template: name its parameters' types, not auto");
  using Type = HandlerSignature<decltype(&Handler::operator())>;
};
template <class Handler>
requires std::is_function_v<std::remove_pointer_t<Handler>>
struct SignatureOf<Handler> {
  using Type = HandlerSignature<std::remove_pointer_t<Handler>>;
};
template <class Handler>
using SignatureOfHandler = typename SignatureOf<std::remove_cvref_t<Handler>>::Type;

template <class T>
inline constexpr bool kIsMatching = false;
template <const auto&... kTargets>
inline constexpr bool kIsMatching<Matching<kTargets...>> = true;

// What a parameter asks for, and how it is taken.
enum class Served : unsigned char {
  kAnyError,  // ErrorRef or Error: the error itself
  kMatching,  // Matching<...>: an error that matches a target
  kFound,     // an error kind, or any other type attached: the nearest of that type
};

template <class Param>
struct ParameterOf {
  // `const T*` asks for a T that may be missing; anything else, for one that must be there.
  static constexpr bool kOptional = std::is_pointer_v<Param>;
  using Type = std::remove_cv_t<
      std::conditional_t<kOptional, std::remove_pointer_t<Param>, std::remove_reference_t<Param>>>;
  static constexpr Served kServed = std::same_as<Type, ErrorRef> || std::same_as<Type, Error>
                                        ? Served::kAnyError
                                    : kIsMatching<Type> ? Served::kMatching
                                                        : Served::kFound;
  static_assert(!std::is_lvalue_reference_v<Param> ||
                    std::is_const_v<std::remove_reference_t<Param>>,
                "sentinel::Handle(): a handler's parameter is served from an error, which is "
                "immutable: take it as const T&, by value, or as const T* where it may be missing");
  static_assert(!std::is_rvalue_reference_v<Param>,
                "sentinel::Handle(): a handler's parameter is served from an error, which keeps "
                "it: take it as const T&, by value, or as const T* where it may be missing");
  static_assert(!kOptional || std::is_const_v<std::remove_pointer_t<Param>>,
                "sentinel::Handle(): a handler's optional parameter is const T*");
  static_assert(!kOptional || (kServed != Served::kAnyError && kServed != Served::kMatching),
                "sentinel::Handle(): an error and a Matching<> tag are taken by value or as "
                "const T&, never as pointers");
  // A parameter that every error serves.
  static constexpr bool kAlwaysServed = kOptional || kServed == Served::kAnyError;
};

// Whether `err` is a CodeError whose code is an errno value.
inline bool IsErrnoCode(const ErrorValue& err) noexcept {
  if (!IsOfKind<CodeError>(err)) {
    return false;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): it is of kind CodeError
  const std::error_category& category = static_cast<const CodeError&>(err).Code().category();
#if defined(_WIN32)
  return category == std::generic_category();
#else
  return category == std::generic_category() || category == std::system_category();
#endif
}

// Serves what one type of parameter asks for, to every parameter of that type, whichever
// handler it is of: asked of each error Handle() reaches, nearest first, it keeps the first that
// serves it. `Type` is the parameter's type without reference, pointer or const.
template <class Type>
class Server {
 public:
  void Offer(const ErrorValue& err) const noexcept {
    if (found_ == nullptr && Serves(err)) {
      found_ = &err;
    }
  }
  [[nodiscard]] bool Found() const noexcept { return found_ != nullptr; }
  [[nodiscard]] const ErrorValue& Error() const noexcept { return *found_; }

  [[nodiscard]] const Type& Value() const noexcept {
    if constexpr (ErrorKindType<Type>) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): it is of kind Type
      return static_cast<const Type&>(*found_);
    } else if constexpr (std::same_as<Type, Errno>) {
      if (IsOfKind<CodeError>(*found_)) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): of kind CodeError
        from_code_.value = static_cast<const CodeError&>(*found_).Code().value();
        return from_code_;
      }
      return AsAttached<Errno>(*found_).Value();
    } else {
      return AsAttached<Type>(*found_).Value();
    }
  }

 private:
  [[nodiscard]] static bool Serves(const ErrorValue& err) noexcept {
    if constexpr (kIsMatching<Type>) {
      return Type::MatchedBy(err);
    } else if constexpr (ErrorKindType<Type>) {
      return IsOfKind<Type>(err);
    } else if constexpr (std::same_as<Type, Errno>) {
      return IsOfKind<Attached<Errno>>(err) || IsErrnoCode(err);
    } else {
      return IsOfKind<Attached<Type>>(err);
    }
  }

  mutable const ErrorValue* found_ = nullptr;
  struct NoValue {};
  // An Errno read from a CodeError's code, which no attachment holds.
  [[no_unique_address]] mutable std::conditional_t<std::same_as<Type, Errno>, Errno, NoValue>
      from_code_{};
};

// The types that the handlers' parameters ask to be found, each once, in the order first asked.
template <class... Types>
struct TypeList {};
template <class List, class Type>
struct WithType;
template <class... Types, class Type>
struct WithType<TypeList<Types...>, Type> {
  using Kind = std::conditional_t<(std::same_as<Types, Type> || ...), TypeList<Types...>,
                                  TypeList<Types..., Type>>;
};
template <class List, class Param>
using WithParameter =
    std::conditional_t<ParameterOf<Param>::kServed == Served::kAnyError, List,
                       typename WithType<List, typename ParameterOf<Param>::Type>::Kind>;
template <class List, class Parameters>
struct WithParameters;
template <class List>
struct WithParameters<List, std::tuple<>> {
  using Kind = List;
};
template <class List, class First, class... Rest>
struct WithParameters<List, std::tuple<First, Rest...>>
    : WithParameters<WithParameter<List, First>, std::tuple<Rest...>> {};
template <class List, class... Handlers>
struct AskedTypes {
  using Kind = List;
};
template <class List, class First, class... Rest>
struct AskedTypes<List, First, Rest...>
    : AskedTypes<
          typename WithParameters<List, typename SignatureOfHandler<First>::Parameters>::Kind,
          Rest...> {};

template <class List>
struct ServersOf;
template <class... Types>
struct ServersOf<TypeList<Types...>> {
  using Kind = std::tuple<Server<Types>...>;
};

// What Handle() and TryHandle() give where no handler is called: the result value-initialised.
template <class Result>
Result Succeeded() {
  if constexpr (!std::is_void_v<Result>) {
    return Result{};
  }
}

// What Handle() asks of each error it reaches: every type that a parameter asks for is offered
// it. The search ends once what the first handler asks for is all found, since that handler is
// then the one called whatever lies further.
template <class... Handlers>
class ServeHandlers final : public Question {
  using Servers = typename ServersOf<typename AskedTypes<TypeList<>, Handlers...>::Kind>::Kind;
  template <class Param>
  using ServerFor = Server<typename ParameterOf<Param>::Type>;

 public:
  [[nodiscard]] bool Ask(const ErrorValue& err) const noexcept override {
    std::apply([&](const auto&... server) { (server.Offer(err), ...); }, servers_);
    return AllFound(static_cast<typename SignatureOfHandler<
                        std::tuple_element_t<0, std::tuple<Handlers...>>>::Parameters*>(nullptr));
  }

  template <class Result, std::size_t kIndex = 0, class... Given>
  Result CallFirstReady(ErrorRef root, const Error* owned, Given&&... handlers) const {
    if constexpr (kIndex == sizeof...(Handlers)) {
      // Where there is a result, not reached: the last handler is always ready.
      return Succeeded<Result>();
    } else {
      using Parameters = typename SignatureOfHandler<
          std::tuple_element_t<kIndex, std::tuple<Handlers...>>>::Parameters;
      if (AllReady(static_cast<Parameters*>(nullptr))) {
        auto&& handler = std::get<kIndex>(std::forward_as_tuple(std::forward<Given>(handlers)...));
        return Call<Result>(std::forward<decltype(handler)>(handler), root, owned,
                            static_cast<Parameters*>(nullptr));
      }
      return CallFirstReady<Result, kIndex + 1>(root, owned, std::forward<Given>(handlers)...);
    }
  }

 private:
  // Whether every parameter of a handler is served (AllReady), or found, so that nothing
  // further can change what it is served (AllFound). Only the parameters' types are given.
  template <class... Params>
  [[nodiscard]] bool AllReady(std::tuple<Params...>* /*types*/) const noexcept {
    return (Ready<Params>() && ...);
  }
  template <class... Params>
  [[nodiscard]] bool AllFound(std::tuple<Params...>* /*types*/) const noexcept {
    return (Found<Params>() && ...);
  }
  template <class Param>
  [[nodiscard]] bool Found() const noexcept {
    if constexpr (ParameterOf<Param>::kServed == Served::kAnyError) {
      return true;
    } else {
      return std::get<ServerFor<Param>>(servers_).Found();
    }
  }
  template <class Param>
  [[nodiscard]] bool Ready() const noexcept {
    if constexpr (ParameterOf<Param>::kAlwaysServed) {
      return true;
    } else {
      return std::get<ServerFor<Param>>(servers_).Found();
    }
  }

  template <class Result, class Handler, class... Params>
  Result Call(Handler&& handler, [[maybe_unused]] ErrorRef root,
              [[maybe_unused]] const Error* owned, std::tuple<Params...>* /*types*/) const {
    return static_cast<Result>(
        std::invoke(std::forward<Handler>(handler), Argument<Params>(root, owned)...));
  }

  // The argument for a parameter, from the error found, or from the error handled (`root`, and
  // the Error that holds it where Handle() was given one).
  template <class Param>
  decltype(auto) Argument(ErrorRef root, const Error* owned) const noexcept {
    using Parameter = ParameterOf<Param>;
    using Type = typename Parameter::Type;
    if constexpr (Parameter::kServed == Served::kAnyError) {
      if constexpr (std::same_as<Type, Error>) {
        return *owned;
      } else {
        return root;
      }
    } else {
      const auto& server = std::get<ServerFor<Param>>(servers_);
      if constexpr (Parameter::kServed == Served::kMatching) {
        return Type(server.Error());
      } else if constexpr (Parameter::kOptional) {
        return server.Found() ? &server.Value() : nullptr;
      } else {
        return server.Value();
      }
    }
  }

  Servers servers_;
};

// Whether every parameter of a handler is served by any error.
template <class Parameters>
struct AllAlwaysServed;
template <class... Params>
struct AllAlwaysServed<std::tuple<Params...>> {
  static constexpr bool kValue = (ParameterOf<Params>::kAlwaysServed && ...);
};
template <class Handler>
inline constexpr bool kTakesAnyError =
    AllAlwaysServed<typename SignatureOfHandler<Handler>::Parameters>::kValue;

template <class... Handlers>
struct LastOf;
template <class Last>
struct LastOf<Last> {
  using Type = Last;
};
template <class First, class... Rest>
struct LastOf<First, Rest...> : LastOf<Rest...> {};

template <class... Handlers>
struct HandlersResult {
  static_assert(
      requires {
        typename std::common_type<typename SignatureOfHandler<Handlers>::Result...>::type;
      },
      "sentinel::Handle(): the handlers return one type, or types with a common type");
  using Type = std::common_type_t<typename SignatureOfHandler<Handlers>::Result...>;
};

// Handle() with the result `Result`: `owned` is the Error that holds `err`, where there is one.
template <class Result, class... Handlers>
Result HandleAs(ErrorRef err, const Error* owned, Handlers&&... handlers) {
  static_assert(sizeof...(Handlers) > 0, "sentinel::Handle(): give at least one handler");
  if constexpr (!std::is_void_v<Result>) {
    static_assert(kTakesAnyError<typename LastOf<Handlers...>::Type>,
                  "sentinel::Handle(): the handlers return a value, so the last handler must "
                  "accept any error: give it no parameter, a sentinel::ErrorRef, a const "
                  "sentinel::Error&, or only parameters that may be missing (const T*)");
    static_assert(std::is_default_constructible_v<Result>,
                  "sentinel::Handle(): an empty error calls no handler and gives the handlers' "
                  "result value-initialised, so that result must be default-constructible");
  }
  if (!err) {
    return Succeeded<Result>();
  }
  const ServeHandlers<Handlers...> question;
  const ErrorValue& root = *err;
  if (!question.Ask(root) && root.KindInfo().matches_wrapped != nullptr) {
    static_cast<void>(SearchWrapped(root, question));
  }
  return question.template CallFirstReady<Result>(err, owned, std::forward<Handlers>(handlers)...);
}

// Whether a handler takes a const Error&, which only an Error can serve.
template <class Parameters>
struct TakesOwnedError;
template <class... Params>
struct TakesOwnedError<std::tuple<Params...>> {
  static constexpr bool kValue = (std::same_as<typename ParameterOf<Params>::Type, Error> || ...);
};

// The value that a body given to TryHandle() gives where it succeeds: void for one that gives
// none (an Error, void, or an expected of void).
template <class BodyResult>
struct BodyValue {
  using Type = BodyResult;
};
template <>
struct BodyValue<Error> {
  using Type = void;
};
template <class BodyResult>
requires ExpectedOfError<BodyResult>
struct BodyValue<BodyResult> {
  using Type = typename BodyResult::value_type;
};
template <class Body, class... Handlers>
using TryHandleResult = std::conditional_t<
    std::is_void_v<typename BodyValue<std::remove_cvref_t<std::invoke_result_t<Body>>>::Type>,
    typename HandlersResult<Handlers...>::Type,
    typename BodyValue<std::remove_cvref_t<std::invoke_result_t<Body>>>::Type>;

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_HANDLE_H_
