// sentinel-match: matches the two sentinels against each other in all four ordered pairs and
// writes one line per check, such as "Does ErrId found: true".

#include <array>
#include <cstddef>
#include <string_view>

#include "program/standard_output.h"
#include "sentinel/sentinel_errors.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using sentinel::ErrTest;
using sentinel::Matches;

// One line of the report, composed while compiling so that a run only picks it and writes it.
// Composing it in a constant expression also proves that it fits.
class ReportLine {
 public:
  constexpr ReportLine(std::string_view label, bool found) noexcept {
    Append(label);
    Append(found ? "true" : "false");
    Append("\n");
  }

  [[nodiscard]] constexpr std::string_view Bytes() const noexcept { return {bytes_.data(), size_}; }

 private:
  constexpr void Append(std::string_view text) noexcept {
    for (const char byte : text) {
      bytes_[size_++] = byte;
    }
  }

  std::array<char, 32> bytes_{};
  std::size_t size_ = 0;
};

// One check of the report: does `err` match `target`? The label names the target.
class Check {
 public:
  constexpr Check(ErrorRef err, ErrorRef target, std::string_view label) noexcept
      : err_(err), target_(target), found_(label, true), not_found_(label, false) {}

  // Runs the check and gives the line that reports its outcome.
  [[nodiscard]] constexpr std::string_view Run() const noexcept {
    return (Matches(err_, target_) ? found_ : not_found_).Bytes();
  }

 private:
  ErrorRef err_;
  ErrorRef target_;
  ReportLine found_;
  ReportLine not_found_;
};

constexpr std::array kChecks{
    Check{ErrId, ErrId, "Does ErrId found: "},
    Check{ErrId, ErrTest, "Does ErrTest found: "},
    Check{ErrTest, ErrId, "Does ErrId found: "},
    Check{ErrTest, ErrTest, "Does ErrTest found: "},
};

// The outcomes the report shows, proven while compiling.
static_assert(Matches(ErrId, ErrId));
static_assert(!Matches(ErrId, ErrTest));
static_assert(!Matches(ErrTest, ErrId));
static_assert(Matches(ErrTest, ErrTest));

constexpr std::size_t ReportSize() {
  std::size_t size = 0;
  for (const Check& check : kChecks) {
    size += check.Run().size();
  }
  return size;
}
static_assert(ReportSize() == 98);

}  // namespace

int main() {
  standard_output::IgnoreBrokenPipes();
  for (const Check& check : kChecks) {
    standard_output::Write(check.Run());
  }
  return 0;
}
