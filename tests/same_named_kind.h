// A kind in an unnamed namespace, so that every file that includes this header has a kind of its
// own with the same name. Its operator== calls every two of its values equal, so matching one
// file's value against another's is true at once if the two kinds are ever taken as one.

#ifndef SENTINEL_MATCH_TESTS_SAME_NAMED_KIND_H_
#define SENTINEL_MATCH_TESTS_SAME_NAMED_KIND_H_

#include <string_view>

#include "sentinel/sentinel_errors.h"

// NOLINTNEXTLINE(google-build-namespaces,cert-dcl59-cpp): one kind per file is what is tested
namespace {

class SameNamedKind final : public sentinel::ErrorKind<SameNamedKind> {
 public:
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "same name"; }
  [[nodiscard]] friend constexpr bool operator==(const SameNamedKind& /*lhs*/,
                                                 const SameNamedKind& /*rhs*/) noexcept {
    return true;
  }
};

constexpr SameNamedKind kSameNamed{};  // NOLINT(misc-definitions-in-headers): one per file

}  // namespace

namespace test_kinds {

// kSameNamed of another file of the unit tests.
const sentinel::ErrorValue& SameNamedOfAnotherFile() noexcept;

}  // namespace test_kinds

#endif  // SENTINEL_MATCH_TESTS_SAME_NAMED_KIND_H_
