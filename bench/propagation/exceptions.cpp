// The propagation benchmark with exceptions: the bottom throws, each level that adds context
// catches, extends the message and rethrows, and the top catches by type.

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

// The constant condition: an exception with no message of its own.
class NotFound : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "not found"; }
};

// A failure with a code and a message made at run time.
class NotFoundError : public std::exception {
 public:
  NotFoundError(int code, std::string message) : code_(code), message_(std::move(message)) {}
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
  [[nodiscard]] int Code() const noexcept { return code_; }
  void AddContext(std::string_view context) { message_.insert(0, ": ").insert(0, context); }

 private:
  int code_;
  std::string message_;
};

template <Case kCase>
[[gnu::noinline]] int Level(int level, int depth, bool fail) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      throw NotFound();
    } else {
      throw NotFoundError(kNotFoundCode, std::string(UserMessage(kUserId).Text()));
    }
  }
  if (kCase == Case::kContext && AddsContext(level, depth)) {
    try {
      return Level<kCase>(level - 1, depth, fail) + 1;
    } catch (NotFoundError& error) {
      error.AddContext(Context(level, depth));
      throw;
    }
  }
  return Level<kCase>(level - 1, depth, fail) + 1;
}

template <Case kCase>
struct ExceptionTop {
  static int Call(int depth, bool fail) {
    try {
      return Level<kCase>(depth, depth, fail);
    } catch (const NotFound&) {
      return 1;
    } catch (const NotFoundError& error) {
      return kCase == Case::kContext ? error.Code() : 1;
    }
  }
};

}  // namespace

std::int64_t ExceptionCalls(Case which, int depth, std::span<const std::uint8_t> fails) {
  return SumOfCase<ExceptionTop>(which, depth, fails);
}

}  // namespace propagation
