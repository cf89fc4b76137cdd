// The targets and codecs registered for the encoding: lists that only grow, read without a lock.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <atomic>
#include <string>
#include <string_view>

#include "library/error_parts.h"
#include "library/library_kinds.h"
#include "library/registry.h"
#include "library/spin_lock.h"

namespace sentinel {
inline namespace v1 {
namespace internal {
namespace {

// Each list's newest entry. An entry is published whole, with a release store, and never freed:
// a reader that loaded the list may go on reading it while another thread registers.
std::atomic<const RegisteredTarget*> targets{nullptr};
std::atomic<const RegisteredCodecEntry*> codecs{nullptr};

// Registrations are rare, and made one at a time.
std::atomic_flag registering = ATOMIC_FLAG_INIT;

}  // namespace

const RegisteredTarget* RegisteredTargets() noexcept {
  return targets.load(std::memory_order_acquire);
}
const RegisteredCodecEntry* RegisteredCodecs() noexcept {
  return codecs.load(std::memory_order_acquire);
}

const RegisteredTarget* FindTarget(std::string_view kind, std::string_view text) noexcept {
  for (const RegisteredTarget* at = RegisteredTargets(); at != nullptr; at = at->next) {
    if (at->kind == kind && at->text == text) {
      return at;
    }
  }
  return nullptr;
}

std::string WireKindName(const ErrorValue& err) {
  std::string name;
  AppendKindName(name, err, LibraryKindOf(err).which);
  constexpr std::string_view kInline = "sentinel::v1::";
  if (name.starts_with(kInline)) {
    name.erase(std::string_view("sentinel::").size(), std::string_view("v1::").size());
  }
  return name;
}

bool RegisterCodec(std::string_view name, bool is_value, const RegisteredCodec& codec) {
  const SpinLockHolder lock(registering);
  for (const RegisteredCodecEntry* at = RegisteredCodecs(); at != nullptr; at = at->next) {
    if (at->name == name) {
      // The same codec again is nothing; another under the name is refused.
      return at->is_value == is_value && at->codec.is == codec.is;
    }
  }
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): kept for the process's life
  codecs.store(new RegisteredCodecEntry{std::string(name), is_value, codec, RegisteredCodecs()},
               std::memory_order_release);
  return true;
}

}  // namespace internal

bool RegisterTarget(const Error& target) {
  if (!target) {
    return false;
  }
  std::string kind = internal::WireKindName(*target);
  const std::string_view text = target->Error();
  const internal::SpinLockHolder lock(internal::registering);
  if (const internal::RegisteredTarget* same = internal::FindTarget(kind, text)) {
    return &*same->target == &*target || same->target->Equals(*target);
  }
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): kept for the process's life
  internal::targets.store(new internal::RegisteredTarget{target, std::move(kind), std::string(text),
                                                         internal::RegisteredTargets()},
                          std::memory_order_release);
  return true;
}

}  // namespace v1
}  // namespace sentinel
