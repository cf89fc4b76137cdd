// A template kind in a program built without run-time type information: no image could tell it
// from another kind, which SENTINEL_REQUIRE_KIND_IDENTITY refuses. The named kind compiles.
// expect: this kind has no identity across program images

#include <string_view>

#include "sentinel/sentinel_errors.h"

template <class Key>
class NotFound final : public sentinel::ErrorKind<NotFound<Key>> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "not found"; }
};

template <class Key>
class NamedNotFound final : public sentinel::ErrorKind<NamedNotFound<Key>> {
 public:
  static constexpr std::string_view kSentinelKindName = "store::NamedNotFound<int>";
  [[nodiscard]] std::string_view Error() const noexcept override { return "not found"; }
};

const NamedNotFound<int> kNamed;
const NotFound<int> kUnnamed;
