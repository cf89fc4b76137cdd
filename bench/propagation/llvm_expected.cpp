// The propagation benchmark on llvm::Expected: an error class of the program's own, which holds
// a code and a message; each level that adds context takes the error back with handleErrors and
// extends its message in place, and the top handles it by its class.

#include <llvm/Support/Error.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "propagation.h"

namespace propagation {
namespace {

class NotFound final : public llvm::ErrorInfo<NotFound> {
 public:
  static char ID;  // NOLINT: LLVM's RTTI asks for a mutable static of this name
  NotFound(int code, std::string message) : code_(code), message_(std::move(message)) {}
  void log(llvm::raw_ostream& out) const override { out << message_; }
  [[nodiscard]] std::error_code convertToErrorCode() const override {
    return std::error_code(code_, std::generic_category());
  }
  [[nodiscard]] int Code() const noexcept { return code_; }
  void AddContext(std::string_view context) { message_.insert(0, ": ").insert(0, context); }

 private:
  int code_;
  std::string message_;
};
char NotFound::ID = 0;

template <Case kCase>
[[gnu::noinline]] llvm::Expected<int> Level(int level, int depth, bool fail) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return llvm::make_error<NotFound>(kNotFoundCode, std::string());
    } else {
      return llvm::make_error<NotFound>(kNotFoundCode, std::string(UserMessage(kUserId).Text()));
    }
  }
  llvm::Expected<int> below = Level<kCase>(level - 1, depth, fail);
  if (!below) {
    if (kCase == Case::kContext && AddsContext(level, depth)) {
      return llvm::handleErrors(below.takeError(),
                                [&](std::unique_ptr<NotFound> error) -> llvm::Error {
                                  error->AddContext(Context(level, depth));
                                  return llvm::Error(std::move(error));
                                });
    }
    return below.takeError();
  }
  return *below + 1;
}

template <Case kCase>
struct LlvmTop {
  static int Call(int depth, bool fail) {
    llvm::Expected<int> result = Level<kCase>(depth, depth, fail);
    if (result) {
      return *result;
    }
    int outcome = kUnrecognised;
    llvm::handleAllErrors(result.takeError(), [&outcome](const NotFound& error) {
      outcome = kCase == Case::kContext ? error.Code() : 1;
    });
    return outcome;
  }
};

}  // namespace

std::int64_t LlvmCalls(Case which, int depth, std::span<const std::uint8_t> fails) {
  return SumOfCase<LlvmTop>(which, depth, fails);
}

}  // namespace propagation
