// The newer calls' benchmark on this library.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "newer_calls.h"
#include "sentinel/owned_errors.h"

namespace newer_calls {
namespace {

inline constexpr sentinel::SentinelError kNotFound{"not found"};
inline constexpr sentinel::SentinelError kFailed{"failed"};

struct UserId {
  int value;
};

using Result = std::expected<int, sentinel::Error>;

template <Cell kCell>
[[gnu::noinline]] Result Level(int level, int id) {
  if (level == 0) {
    if constexpr (kCell == Cell::kAttachDescribe) {
      return std::unexpected(
          sentinel::Attach(sentinel::Describe(kNotFound, UserMessage(id).Text()), UserId{id}));
    } else {
      return std::unexpected(sentinel::Error(kNotFound));
    }
  }
  Result below = Level<kCell>(level - 1, id);
  if (!below) {
    if (kCell == Cell::kAttachConstant && level == kDepth / 2) {
      return std::unexpected(sentinel::Attach(std::move(below).error(), UserId{id}));
    }
    return std::unexpected(std::move(below).error());
  }
  return *below + 1;
}

template <Cell kCell>
std::int64_t Propagated(int calls, int id) {
  std::int64_t sum = 0;
  for (int call = 0; call < calls; ++call) {
    const Result result = Level<kCell>(kDepth, id);
    const sentinel::Error& err = result.error();
    const auto* user = sentinel::Matches(err, kNotFound) ? sentinel::Find<UserId>(err) : nullptr;
    if (user == nullptr) {
      return -1;
    }
    sum += kCell == Cell::kAttachDescribe ? Logged(user->value, err->Error()) : user->value;
  }
  return sum;
}

std::vector<sentinel::Error>& Chains() {
  static std::vector<sentinel::Error> chains;
  return chains;
}

void PrepareChains(int calls, int id) {
  Chains().clear();
  for (int call = 0; call < calls; ++call) {
    sentinel::Error err = sentinel::Describe(kNotFound, UserMessage(id).Text());
    for (const std::string_view context : kContexts) {
      err = sentinel::Wrap(std::move(err), context);
    }
    Chains().push_back(std::move(err));
  }
}

std::int64_t PrintChains(int /*calls*/, int /*id*/) {
  std::int64_t sum = 0;
  for (const sentinel::Error& err : Chains()) {
    sum += static_cast<std::int64_t>(sentinel::Verbose(err).Text().size());
  }
  return sum;
}

[[gnu::noinline]] void Throw(int id) {
  throw std::runtime_error(std::string(UserMessage(id).Text()));
}

std::int64_t Caught(int calls, int id) {
  std::int64_t sum = 0;
  for (int call = 0; call < calls; ++call) {
    sentinel::Error err;
    try {
      Throw(id);
    } catch (...) {
      err = sentinel::FromCurrentException();
    }
    sum += static_cast<std::int64_t>(err->Error().size());
  }
  return sum;
}

std::int64_t CaughtByHand(int calls, int id) {
  std::int64_t sum = 0;
  for (int call = 0; call < calls; ++call) {
    sentinel::Error err;
    try {
      Throw(id);
    } catch (const std::exception& exception) {
      err = sentinel::Describe(kFailed, exception.what());
    }
    sum += static_cast<std::int64_t>(err->Error().size());
  }
  return sum;
}

void Nothing(int /*calls*/, int /*id*/) {}

}  // namespace

Calls OursCalls(Cell cell) {
  switch (cell) {
    case Cell::kAttachDescribe:
      return {Nothing, Propagated<Cell::kAttachDescribe>};
    case Cell::kAttachConstant:
      return {Nothing, Propagated<Cell::kAttachConstant>};
    case Cell::kVerbose:
      return {PrepareChains, PrintChains};
    case Cell::kException:
      return {Nothing, Caught};
  }
  return {};
}

// The exception cell's peer is this library's own error, made by hand in the catch.
Calls CaughtByHandCalls() { return {Nothing, CaughtByHand}; }

}  // namespace newer_calls
