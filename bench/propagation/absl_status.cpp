// The propagation benchmark on absl::StatusOr: the code kNotFound, with no message for the
// constant condition; each level that adds context makes a new Status with the context before
// the message, as open-source Abseil offers no other way, and keeps the payloads. The user's id
// is a payload, as Abseil carries a value of a program's own.

#include <absl/status/status.h>
#include <absl/status/statusor.h>
#include <absl/strings/cord.h>
#include <absl/strings/str_cat.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

// Debian's Abseil has a string_view of its own.
absl::string_view AbslView(std::string_view text) { return {text.data(), text.size()}; }

constexpr absl::string_view kUserIdUrl = "type.sentinel-match.bench/user-id";

void SetUserId(absl::Status& status, int id) {
  std::array<char, 16> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), id).ptr;
  status.SetPayload(kUserIdUrl, absl::Cord(absl::string_view(
                                    digits.data(), static_cast<std::size_t>(end - digits.data()))));
}

std::optional<int> UserIdOf(const absl::Status& status) {
  const auto payload = status.GetPayload(kUserIdUrl);  // Debian's Abseil has its own optional
  if (!payload) {
    return std::nullopt;
  }
  const std::string digits(*payload);
  int id = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), id).ec != std::errc()) {
    return std::nullopt;
  }
  return id;
}

template <Case kCase>
[[gnu::noinline]] absl::StatusOr<int> Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return absl::Status(absl::StatusCode::kNotFound, {});
    } else if constexpr (CarriesId(kCase)) {
      absl::Status status = absl::NotFoundError(AbslView(UserMessage(id).Text()));
      SetUserId(status, id);
      return status;
    } else {
      return absl::NotFoundError(AbslView(UserMessage(kUserId).Text()));
    }
  }
  absl::StatusOr<int> below = Level<kCase>(level - 1, depth, fail, id);
  if (!below.ok()) {
    if (HasContext(kCase) && AddsContext(level, depth)) {
      const absl::Status& cause = below.status();
      absl::Status status(cause.code(),
                          absl::StrCat(AbslView(Context(level, depth)), ": ", cause.message()));
      cause.ForEachPayload([&status](absl::string_view url, const absl::Cord& payload) {
        status.SetPayload(url, payload);
      });
      return status;
    }
    return std::move(below).status();
  }
  return *below + 1;
}

template <Case kCase>
struct AbslTop {
  static int Call(int depth, bool fail, int id) {
    const absl::StatusOr<int> result = Level<kCase>(depth, depth, fail, id);
    if (result.ok()) {
      return *result;
    }
    const absl::Status& status = result.status();
    if (!absl::IsNotFound(status)) {
      return kUnrecognised;
    }
    if constexpr (kCase == Case::kConstantCode) {
      // The code is the one Abseil carries: its own, kNotFound.
      return kNotFoundCode;
    } else if constexpr (CarriesId(kCase)) {
      const std::optional<int> user = UserIdOf(status);
      const absl::string_view text = status.message();
      return user ? Logged(*user, std::string_view(text.data(), text.size())) : kUnrecognised;
    } else {
      return 1;
    }
  }
};

}  // namespace

std::int64_t AbslCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<AbslTop>(which, depth, fails, id);
}

}  // namespace propagation
