// The propagation benchmark on llvm::Expected: an error class of the program's own, which holds
// a code, the user's id and a message; each level that adds context takes the error back with
// handleErrors and extends its message in place, and the top handles it by its class.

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
  NotFound(int code, int id, std::string message)
      : code_(code), id_(id), message_(std::move(message)) {}
  void log(llvm::raw_ostream& out) const override { out << message_; }
  [[nodiscard]] std::error_code convertToErrorCode() const override {
    return std::error_code(code_, std::generic_category());
  }
  [[nodiscard]] int Code() const noexcept { return code_; }
  [[nodiscard]] int Id() const noexcept { return id_; }
  [[nodiscard]] const std::string& Message() const noexcept { return message_; }
  void AddContext(std::string_view context) { message_.insert(0, ": ").insert(0, context); }

 private:
  int code_;
  int id_;
  std::string message_;
};
char NotFound::ID = 0;

template <Case kCase>
[[gnu::noinline]] llvm::Expected<int> Level(int level, int depth, bool fail, int id) {
  if (level == 0) {
    if (!fail) {
      return 0;
    }
    if constexpr (kCase == Case::kConstant) {
      return llvm::make_error<NotFound>(kNotFoundCode, id, std::string());
    } else {
      return llvm::make_error<NotFound>(
          kNotFoundCode, id, std::string(UserMessage(CarriesId(kCase) ? id : kUserId).Text()));
    }
  }
  llvm::Expected<int> below = Level<kCase>(level - 1, depth, fail, id);
  if (!below) {
    if (HasContext(kCase) && AddsContext(level, depth)) {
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
  static int Call(int depth, bool fail, int id) {
    llvm::Expected<int> result = Level<kCase>(depth, depth, fail, id);
    if (result) {
      return *result;
    }
    int outcome = kUnrecognised;
    llvm::handleAllErrors(result.takeError(), [&outcome](const NotFound& error) {
      if constexpr (kCase == Case::kConstantCode) {
        outcome = error.Code();
      } else if constexpr (CarriesId(kCase)) {
        outcome = Logged(error.Id(), error.Message());
      } else {
        outcome = 1;
      }
    });
    return outcome;
  }
};

}  // namespace

std::int64_t LlvmCalls(Case which, int depth, std::span<const std::uint8_t> fails, int id) {
  return SumOfCase<LlvmTop>(which, depth, fails, id);
}

}  // namespace propagation
