// The cost of errors a program makes at run time, next to what C++ programs use for the same
// work, in the same binary and the same run: std::expected with an error of a std::error_code
// and a message, and absl::Status. Each piece of work is done as a real program does it: an
// error made in a function that is not inlined, returned, and decided on by the caller. After
// the table come the ratios (ratio_reporter.h), and each benchmark's "allocations" counter is
// the operator new calls per iteration.

#include <benchmark/benchmark.h>

#include <absl/status/status.h>
#include <absl/status/statusor.h>
#include <absl/strings/str_cat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "counting_allocator.h"
#include "ratio_reporter.h"
#include "sentinel/owned_errors.h"

namespace {

using sentinel::Error;

// A failed lookup's code, which counts as the condition kNotFound; a constant of it is the
// cause that the errors below are made from.
inline constexpr sentinel::SentinelError kNotFound{"not found"};
class NotFoundCode final : public sentinel::ErrorKind<NotFoundCode> {
 public:
  constexpr explicit NotFoundCode(int code) noexcept : code_(code) {}
  [[nodiscard]] constexpr std::string_view Error() const noexcept override { return "not found"; }
  [[nodiscard]] constexpr bool Is(const sentinel::ErrorValue& target) const noexcept override {
    return target.Equals(kNotFound);
  }
  [[nodiscard]] constexpr int Code() const noexcept { return code_; }

 private:
  int code_;
};
inline constexpr NotFoundCode kNotFoundCode{2};

// The context of an error, "user " and a seven-digit id, written at run time: with ": not found"
// after it, the message is 23 bytes, too long to be kept inside a std::string.
class UserContext {
 public:
  explicit UserContext(int id) noexcept {
    std::copy_n("user ", 5, chars_.begin());
    const auto [end, result] = std::to_chars(chars_.data() + 5, chars_.data() + chars_.size(), id);
    size_ = static_cast<std::size_t>(end - chars_.data());
  }
  [[nodiscard]] std::string_view Text() const noexcept { return {chars_.data(), size_}; }

 private:
  std::array<char, 24> chars_{};
  std::size_t size_ = 0;
};

constexpr int kUserId = 1234567;
constexpr std::string_view kLoadingProfile = "loading profile";

// std::expected's error: a code and a message, as a program that uses std::error_code and wants
// a message of its own has it.
struct StdError {
  std::error_code code;
  std::string message;
};

// Each function below makes its error where the caller cannot see.

[[gnu::noinline]] std::expected<int, Error> LookUpOurs(int id) {
  return std::unexpected(sentinel::Wrap(kNotFoundCode, UserContext(id).Text()));
}

[[gnu::noinline]] std::expected<int, StdError> LookUpStd(int id) {
  const UserContext context(id);
  std::string message;
  message.reserve(context.Text().size() + 11);
  message.append(context.Text()).append(": not found");
  return std::unexpected(
      StdError{std::make_error_code(std::errc::no_such_file_or_directory), std::move(message)});
}

// Debian's Abseil has a string_view of its own.
absl::string_view AbslView(std::string_view text) { return {text.data(), text.size()}; }

[[gnu::noinline]] absl::StatusOr<int> LookUpAbsl(int id) {
  return absl::NotFoundError(absl::StrCat(AbslView(UserContext(id).Text()), ": not found"));
}

// The same, one level up: context added on the way.

[[gnu::noinline]] std::expected<int, Error> LoadOurs(int id) {
  std::expected<int, Error> user = LookUpOurs(id);
  if (!user) {
    return std::unexpected(sentinel::Wrap(std::move(user).error(), kLoadingProfile));
  }
  return *user;
}

[[gnu::noinline]] std::expected<int, StdError> LoadStd(int id) {
  std::expected<int, StdError> user = LookUpStd(id);
  if (!user) {
    StdError error = std::move(user).error();
    error.message.insert(0, ": ").insert(0, kLoadingProfile);
    return std::unexpected(std::move(error));
  }
  return *user;
}

[[gnu::noinline]] absl::StatusOr<int> LoadAbsl(int id) {
  absl::StatusOr<int> user = LookUpAbsl(id);
  if (!user.ok()) {
    return absl::Status(user.status().code(),
                        absl::StrCat(AbslView(kLoadingProfile), ": ", user.status().message()));
  }
  return *user;
}

// A constant, returned and tested.

[[gnu::noinline]] Error ConstantOurs() { return kNotFound; }

[[gnu::noinline]] std::error_code ConstantStd() {
  return std::make_error_code(std::errc::no_such_file_or_directory);
}

// Runs `work` for every iteration and counts the allocations it makes.
template <class Work>
void Counted(benchmark::State& state, Work work) {
  const std::int64_t before = counting_allocator::Allocations();
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(work());
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(counting_allocator::Allocations() - before),
                         benchmark::Counter::kAvgIterations);
}

void CreateMatchOurs(benchmark::State& state) {
  Counted(state, [] { return sentinel::Matches(LookUpOurs(kUserId).error(), kNotFound); });
}
void CreateMatchStd(benchmark::State& state) {
  Counted(state,
          [] { return LookUpStd(kUserId).error().code == std::errc::no_such_file_or_directory; });
}
void CreateMatchAbsl(benchmark::State& state) {
  Counted(state, [] { return absl::IsNotFound(LookUpAbsl(kUserId).status()); });
}

void WrapFindOurs(benchmark::State& state) {
  Counted(state, [] {
    const std::expected<int, Error> profile = LoadOurs(kUserId);
    const auto* code = sentinel::Find<NotFoundCode>(profile.error());
    return sentinel::Matches(profile.error(), kNotFound) && code != nullptr ? code->Code() : 0;
  });
}
void WrapFindStd(benchmark::State& state) {
  Counted(state, [] {
    const std::expected<int, StdError> profile = LoadStd(kUserId);
    const std::error_code& code = profile.error().code;
    return code == std::errc::no_such_file_or_directory ? code.value() : 0;
  });
}
void WrapFindAbsl(benchmark::State& state) {
  Counted(state, [] {
    const absl::StatusOr<int> profile = LoadAbsl(kUserId);
    return absl::IsNotFound(profile.status()) ? profile.status().raw_code() : 0;
  });
}

void ConstantOurs(benchmark::State& state) {
  Counted(state, [] {
    const Error err = ConstantOurs();
    return err && sentinel::Matches(err, kNotFound);
  });
}
void ConstantErrorCode(benchmark::State& state) {
  Counted(state, [] {
    const std::error_code code = ConstantStd();
    return code && code == std::errc::no_such_file_or_directory;
  });
}

// A copy made and dropped: of an Error that owns its value, and of an absl::Status with a
// message, which shares it too.
void CopyOurs(benchmark::State& state) {
  Error original = LookUpOurs(kUserId).error();
  Counted(state, [&original] {
    benchmark::DoNotOptimize(original);
    const Error copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
    return static_cast<bool>(copy);
  });
}
void CopyAbsl(benchmark::State& state) {
  absl::Status original = LookUpAbsl(kUserId).status();
  Counted(state, [&original] {
    benchmark::DoNotOptimize(original);
    const absl::Status copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
    return copy.ok();
  });
}

BENCHMARK(CreateMatchOurs);
BENCHMARK(CreateMatchStd);
BENCHMARK(CreateMatchAbsl);
BENCHMARK(WrapFindOurs);
BENCHMARK(WrapFindStd);
BENCHMARK(WrapFindAbsl);
BENCHMARK(ConstantOurs);
BENCHMARK(ConstantErrorCode);
BENCHMARK(CopyOurs);
BENCHMARK(CopyAbsl);

constexpr auto kGoals = std::to_array<ratio_reporter::Goal>({
    {"CreateMatchOurs", "CreateMatchStd", 1.0},
    {"CreateMatchOurs", "CreateMatchAbsl", 0.5},
    {"WrapFindOurs", "WrapFindStd", 1.0},
    {"WrapFindOurs", "WrapFindAbsl", 0.5},
    {"ConstantOurs", "ConstantErrorCode", 0.5},
    {"CopyOurs", "CopyAbsl", 1.0},
});

}  // namespace

int main(int argc, char** argv) {
  ratio_reporter::RatioReporter reporter("ConstantErrorCode", kGoals);
  return ratio_reporter::RunBenchmarks(argc, argv, reporter);
}
