// A class that passes itself off as another kind by deriving from that kind's base, taken as an
// error: matching would find it as that kind, and read it as one.
// expect: derives from the ErrorKind of another kind

#include <string_view>

#include "sentinel/sentinel_errors.h"

class Coded final : public sentinel::ErrorKind<Coded> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "coded"; }
};

class Impostor final : public sentinel::ErrorKind<Coded> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "impostor"; }
};

const Impostor kImpostor;
const bool kFound = sentinel::Matches(kImpostor, Coded{});
