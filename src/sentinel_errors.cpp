#include "sentinel_errors.h"

namespace sentinel {

void SentinelError::Anchor() const noexcept {}

}  // namespace sentinel
