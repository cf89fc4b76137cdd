// The GoogleTest matchers of <sentinel/testing.h> at work on each type they take, compiled, not
// run, by header_warnings.cmake under the warnings that users' builds turn on.

#include <gmock/gmock.h>

#include <string>
#include <version>

#if defined(__has_include) && __has_include(<expected>)
#include <expected>
#endif

#include "sentinel/owned_errors.h"
#include "sentinel/testing.h"

namespace testing_header {

// The text is the same for each code, so a matcher has to call Code() to tell two of these errors
// apart.
class Coded final : public sentinel::ErrorKind<Coded> {
 public:
  explicit Coded(int code) noexcept : code_(code) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "coded"; }
  [[nodiscard]] int Code() const noexcept { return code_; }

 private:
  int code_;
};

// External linkage keeps this uncalled function from being reported as unused, and the declaration
// ahead of the definition satisfies warnings such as -Wmissing-declarations.
bool Checked(const sentinel::Error& err, sentinel::ErrorRef ref);
bool Checked(const sentinel::Error& err, sentinel::ErrorRef ref) {
  using sentinel::testing::HasError;
  using sentinel::testing::IsOk;
  using sentinel::testing::MatchesError;
  // Value() turns a matcher into a plain bool, so each matcher is instantiated for Error and
  // ErrorRef without a test or a runner.
  bool all = ::testing::Value(err, IsOk()) && ::testing::Value(ref, IsOk());
  all = all && ::testing::Value(err, MatchesError(sentinel::ErrId)) &&
        ::testing::Value(ref, MatchesError(err));
  all = all && ::testing::Value(err, HasError<Coded>(::testing::Property(&Coded::Code, 1))) &&
        ::testing::Value(ref, HasError<std::string>(::testing::HasSubstr("x")));
#if defined(__cpp_lib_expected)
  // Needs library support for std::expected, not just the header, hence the feature macro from
  // <version>.
  const std::expected<int, sentinel::Error> result = 1;
  all = all && ::testing::Value(result, IsOk()) && ::testing::Value(result, HasError<Coded>());
#endif
  return all;
}

}  // namespace testing_header
