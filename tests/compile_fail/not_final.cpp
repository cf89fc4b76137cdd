// A kind that is not final, whose subclass's Is() matching would never ask.
// expect: declare the kind final

#include <string_view>

#include "sentinel/sentinel_errors.h"

class Open : public sentinel::ErrorKind<Open> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "open"; }
};

const Open kOpen;
