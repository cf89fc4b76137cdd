// Misuses of the propagation macros, Attach(), Handle() and the matchers, each of which must not
// compile and must say why in a message of its own: the test compiles this file once for each case,
// with that case's name defined, and looks for the text of its "expect" line.

#include <string>
#include <string_view>
#include <utility>

#include <gmock/gmock.h>
#include <tl/expected.hpp>

#include "sentinel/handle.h"
#include "sentinel/owned_errors.h"
#include "sentinel/testing.h"

namespace {

inline constexpr sentinel::SentinelError kNotFound{"not found"};

// A kind without equality, whose values only an Is() could match.
class NotFound final : public sentinel::ErrorKind<NotFound> {
 public:
  explicit NotFound(int id) noexcept : id_(id) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "not found"; }
  [[nodiscard]] int Id() const noexcept { return id_; }

 private:
  int id_;
};

using Result = tl::expected<int, sentinel::Error>;
sentinel::Error Check() { return {}; }
Result Number() { return 1; }
tl::expected<std::pair<int, int>, sentinel::Error> Pair() { return std::pair{1, 2}; }

// A value whose destructor may throw.
struct Throws {
  ~Throws() noexcept(false) {}  // NOLINT(*-exception-escape)
};

}  // namespace

#if defined(ASSIGN_OR_RETURN_OF_A_PLAIN_ERROR)
// expect(ASSIGN_OR_RETURN_OF_A_PLAIN_ERROR): a plain Error is passed on by SENTINEL_RETURN_IF_ERROR
Result Misuse() {
  SENTINEL_ASSIGN_OR_RETURN(const auto& value, Check());
  return static_cast<int>(value.Error().size());
}
#elif defined(ASSIGN_OR_RETURN_AS_AN_UNBRACED_BODY)
// expect(ASSIGN_OR_RETURN_AS_AN_UNBRACED_BODY): _is_not_the_body_of_an_unbraced_if_or_loop_
Result Misuse(bool ask) {
  if (ask) SENTINEL_ASSIGN_OR_RETURN(const int value, Number());  // NOLINT(*-braces-*)
  return 1;
}
#elif defined(ASSIGN_OR_RETURN_OF_A_SPLIT_BINDING)
// expect(ASSIGN_OR_RETURN_OF_A_SPLIT_BINDING): lhs has a comma outside parentheses
Result Misuse() {
  SENTINEL_ASSIGN_OR_RETURN(auto [first, second], Pair());
  return first + second;
}
#elif defined(ASSIGN_OR_RETURN_OF_A_SPLIT_BINDING_WITH_CONTEXT)
// expect(ASSIGN_OR_RETURN_OF_A_SPLIT_BINDING_WITH_CONTEXT): lhs has a comma outside parentheses
Result Misuse() {
  SENTINEL_ASSIGN_OR_RETURN(auto [first, second], Pair(), "reading the pair");
  return first + second;
}
#elif defined(RETURN_IF_ERROR_OF_ANOTHER_TYPE)
// expect(RETURN_IF_ERROR_OF_ANOTHER_TYPE): expr is a sentinel::Error, or an expected
sentinel::Error Misuse() {
  SENTINEL_RETURN_IF_ERROR(std::string("not an error"));
  return {};
}
#elif defined(RETURN_IF_ERROR_IN_A_FUNCTION_THAT_CANNOT_FAIL)
// expect(RETURN_IF_ERROR_IN_A_FUNCTION_THAT_CANNOT_FAIL): Failure
int Misuse() {
  SENTINEL_RETURN_IF_ERROR(Check());
  return 0;
}
#elif defined(ATTACH_AN_ERROR)
// expect(ATTACH_AN_ERROR): the value is an error, which Find<T>() would not reach
sentinel::Error Misuse() { return sentinel::Attach(kNotFound, NotFound{7}); }
#elif defined(ATTACH_AN_OWNED_ERROR)
// expect(ATTACH_AN_OWNED_ERROR): the value is an error, which Find<T>() would not reach
sentinel::Error Misuse() { return sentinel::Attach(kNotFound, sentinel::Error(kNotFound)); }
#elif defined(ATTACH_A_VIEW)
// expect(ATTACH_A_VIEW): the value is a pointer, a view or a reference
sentinel::Error Misuse(const std::string& name) {
  return sentinel::Attach(kNotFound, std::string_view(name));
}
#elif defined(ATTACH_A_POINTER)
// expect(ATTACH_A_POINTER): the value is a pointer, a view or a reference
sentinel::Error Misuse() {
  int local = 3;
  return sentinel::Attach(kNotFound, &local);
}
#elif defined(ATTACH_A_THROWING_DESTRUCTOR)
// expect(ATTACH_A_THROWING_DESTRUCTOR): the value's destructor may throw
sentinel::Error Misuse() { return sentinel::Attach(kNotFound, Throws{}); }
#elif defined(MATCH_A_COPY_OF_A_KIND_WITHOUT_EQUALITY)
// expect(MATCH_A_COPY_OF_A_KIND_WITHOUT_EQUALITY): the target's kind has no operator==
auto Misuse() { return sentinel::testing::MatchesError(NotFound{7}); }
#elif defined(HANDLE_WITH_A_RESULT_AND_NO_LAST_HANDLER_FOR_ANY_ERROR)
// expect(HANDLE_WITH_A_RESULT_AND_NO_LAST_HANDLER_FOR_ANY_ERROR): the last handler must accept
int Misuse(const sentinel::Error& err) {
  return sentinel::Handle(err, [](const NotFound& found) { return found.Id(); });
}
#elif defined(HANDLE_OF_A_HANDLE_SERVING_AN_OWNED_ERROR)
// expect(HANDLE_OF_A_HANDLE_SERVING_AN_OWNED_ERROR): is served only where err is an Error
void Misuse(sentinel::ErrorRef err) {
  sentinel::Handle(err, [](const sentinel::Error& owned) { sentinel::Ignore(owned); });
}
#elif defined(HANDLE_WITH_A_MUTABLE_PARAMETER)
// expect(HANDLE_WITH_A_MUTABLE_PARAMETER): take it as const T&, by value, or as const T*
void Misuse(const sentinel::Error& err) {
  sentinel::Handle(err, [](std::string& text) { text.clear(); });
}
#elif defined(HANDLE_WITH_A_GENERIC_HANDLER)
// expect(HANDLE_WITH_A_GENERIC_HANDLER): name its parameters' types, not auto
void Misuse(const sentinel::Error& err) {
  sentinel::Handle(err, [](const auto& any) { static_cast<void>(any); });
}
#elif defined(ON_FAILURE_WITH_A_LAMBDA_THAT_COPIES)
// expect(ON_FAILURE_WITH_A_LAMBDA_THAT_COPIES): OnFailureScope
Result Misuse(const std::string& name) {
  SENTINEL_ON_FAILURE(sentinel::FileName{name});
  auto later = [=]() -> Result {
    SENTINEL_ASSIGN_OR_RETURN(int value, Number());
    return value;
  };
  return later();
}
#else
#error "no case was named"
#endif
