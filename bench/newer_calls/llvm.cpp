// The newer calls' benchmark on LLVM's Error: a chain of a message and nine contexts, each a
// StringError, joined outermost first as joinErrors() nests them, and printed whole by
// toString(), which gives each error's message on a line of its own.

#include <llvm/Support/Error.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "newer_calls.h"

namespace newer_calls {
namespace {

std::vector<llvm::Error>& Chains() {
  static std::vector<llvm::Error> chains;
  return chains;
}

void PrepareChains(int calls, int id) {
  Chains().clear();
  for (int call = 0; call < calls; ++call) {
    llvm::Error err = llvm::make_error<llvm::StringError>(
        std::string(UserMessage(id).Text()), std::make_error_code(std::errc::invalid_argument));
    for (const std::string_view context : kContexts) {
      err = llvm::joinErrors(llvm::make_error<llvm::StringError>(
                                 context, std::make_error_code(std::errc::invalid_argument)),
                             std::move(err));
    }
    Chains().push_back(std::move(err));
  }
}

std::int64_t PrintChains(int /*calls*/, int /*id*/) {
  std::int64_t sum = 0;
  for (llvm::Error& err : Chains()) {
    sum += static_cast<std::int64_t>(llvm::toString(std::move(err)).size());
  }
  return sum;
}

}  // namespace

Calls LlvmVerboseCalls() { return {PrepareChains, PrintChains}; }

}  // namespace newer_calls
