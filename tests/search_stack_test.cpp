// A search through wrapped errors takes less than 4 KiB of stack, from the caller of Matches() to
// an Is() asked below, where the compiler optimises, and less than 5 KiB without optimisation,
// whose frames each compiler and each architecture lay out their own way (s390x's carry a save
// area of 160 bytes each): built as the build builds, and again unoptimised.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "sentinel/sentinel_errors.h"
#include "stack_frames.h"
#include "test_kinds.h"

namespace {

using sentinel::ErrId;
using sentinel::ErrorRef;
using test_kinds::WrappingError;

// Where an Is() of the errors below found its stack, for the test after it.
class StackProbe final : public sentinel::ErrorKind<StackProbe> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "probe"; }
  [[nodiscard]] bool Is(const sentinel::ErrorValue& /*target*/) const noexcept override {
    const char here = 0;
    reached_at_ = std::bit_cast<std::uintptr_t>(&here);
    return false;
  }
  [[nodiscard]] std::uintptr_t ReachedAt() const noexcept { return reached_at_; }

 private:
  mutable std::uintptr_t reached_at_ = 0;
};

[[gnu::noinline]] bool MatchesOutOfLine(ErrorRef err, ErrorRef target) {
  return Matches(err, target);
}

TEST(WrappingTest, ASearchTakesAFewKibibytesOfStack) {
  if (!stack_frames::kAsBuilt) {
    GTEST_SKIP() << "frames are not laid out as built";
  }
  // Below a chain longer than is followed without a table, in a list of two: the search that
  // reaches the probe keeps its table.
  const StackProbe probe;
  const std::array<ErrorRef, 2> to_probe{probe, sentinel::ErrTest};
  const WrappingError wraps_probe{"wraps a probe", to_probe};
  const test_kinds::Chain chain(12, wraps_probe);
  const char here = 0;
  const auto start = std::bit_cast<std::uintptr_t>(&here);
  EXPECT_FALSE(MatchesOutOfLine(chain.Top(), ErrId));
  ASSERT_NE(probe.ReachedAt(), 0U);
  const std::uintptr_t bound = stack_frames::kOptimised ? 4096 : 5120;
  EXPECT_LT(start - probe.ReachedAt(), bound) << "bytes of stack from here to the Is() below";
}

}  // namespace
