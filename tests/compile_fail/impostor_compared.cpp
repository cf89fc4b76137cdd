// A class that passes itself off as another kind, compared with an error through the interface,
// where equality would read it as that kind.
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

bool EqualsImpostor(const sentinel::ErrorValue& err) { return err.Equals(Impostor{}); }
