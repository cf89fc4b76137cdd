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

// A failure with a code, the user's id and a message made at run time.
class NotFoundError : public std::exception {
 public:
  NotFoundError(int code, int id, std::string message)
      : code_(code), id_(id), message_(std::move(message)) {}
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
  [[nodiscard]] int Code() const noexcept { return code_; }
  [[nodiscard]] int Id() const noexcept { return id_; }
  [[nodiscard]] const std::string& Message() const noexcept { return message_; }
  void AddContext(std::string_view context) { message_.insert(0, ": ").insert(0, context); }

 private:
  int code_;
  int id_;
  std::string message_;
};

template <Case kCase>
[[gnu::noinline]] int Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      throw NotFound();
    } else {
      throw NotFoundError(kNotFoundCode, id,
                          std::string(UserMessage(CarriesId(kCase) ? id : kUserId).Text()));
    }
  }
  if (HasContext(kCase) && AddsContext(level, depth)) {
    try {
      return Level<kCase>(level - 1, depth, fail, id) + 1;
    } catch (NotFoundError& error) {
      error.AddContext(Context(level, depth));
      throw;
    }
  }
  return Level<kCase>(level - 1, depth, fail, id) + 1;
}

template <Case kCase>
struct ExceptionTop {
  static int Call(int depth, bool fail, int id) {
    try {
      return Level<kCase>(depth, depth, fail, id);
    } catch (const NotFound&) {
      return 1;
    } catch (const NotFoundError& error) {
      if constexpr (kCase == Case::kConstantCode) {
        return error.Code();
      } else if constexpr (CarriesId(kCase)) {
        return Logged(error.Id(), error.Message());
      } else {
        return 1;
      }
    }
  }
};

}  // namespace

std::int64_t ExceptionCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<ExceptionTop>(which, depth, fails, id);
}

}  // namespace propagation
