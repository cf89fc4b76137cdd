// A class that passes itself off as another kind by deriving from that kind's base.
// expect: private

#include <string_view>

#include "sentinel_errors.h"

class Coded final : public sentinel::ErrorKind<Coded> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "coded"; }
};

class Impostor final : public sentinel::ErrorKind<Coded> {
 public:
  Impostor() noexcept {}  // NOLINT(modernize-use-equals-default): its base is constructed here
  [[nodiscard]] std::string_view Error() const noexcept override { return "impostor"; }
};

const Impostor kImpostor;
