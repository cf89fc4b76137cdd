// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/owned_errors.h"

#include "library/library_kinds.h"
#include "library/wraps.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sentinel {
inline namespace v1 {

namespace internal {

namespace {

// The blocks that the thread is to destroy, last first, linked through their counts, which no
// Error uses any more; kNone while it destroys none, and kEnd, the end of the list, while it
// destroys one. A block whose last Error a destructor drops then waits in the list, rather than
// being destroyed inside that destructor.
constexpr std::uintptr_t kNone = 0;
constexpr std::uintptr_t kEnd = 1;
thread_local constinit std::uintptr_t waiting = kNone;

// Puts `owner` first in the list, where it waits for the block being destroyed.
[[gnu::noinline]] void Wait(Owner* owner) noexcept {
  owner->references.store(waiting, std::memory_order_relaxed);
  waiting = std::bit_cast<std::uintptr_t>(owner);
}

// Destroys the blocks that wait in the list, and those that wait after them, until none is left.
// They were kept by the blocks destroyed before them, and are never reported.
[[gnu::noinline]] void DestroyWaiting() noexcept {
  std::uintptr_t& list = waiting;
  while (list != kEnd) {
    auto* const owner = std::bit_cast<Owner*>(list);
    list = static_cast<std::uintptr_t>(owner->references.load(std::memory_order_relaxed));
    owner->DestroyerOf()(owner);
  }
}

// Reports a block whose failure was dropped without having been looked at, once: the report's
// Error takes the last reference over, and drops the block when the handler is done with it,
// unless the handler kept a copy.
[[gnu::noinline]] void ReportUnlooked(Owner* owner, std::uintptr_t destroy) noexcept {
  owner->destroy.store(destroy & ~kUnlooked, std::memory_order_relaxed);
  owner->references.store(1, std::memory_order_relaxed);
  const Error err = owner->Take();
  Report(Misuse::kUnchecked, err);
}

}  // namespace

// Most blocks leave none waiting: what they keep is constant, or kept by other Errors too. What
// the others need is out of line, so that the drop of one block saves and restores little.
void Drop(Owner* owner) noexcept {
  if (waiting != kNone) [[unlikely]] {
    Wait(owner);
    return;
  }
  const std::uintptr_t destroy = owner->destroy.load(std::memory_order_relaxed);
#if SENTINEL_INTERNAL_CAN_CHECK
  if ((destroy & kUnlooked) != 0) [[unlikely]] {
    ReportUnlooked(owner, destroy);
    return;
  }
#endif
  waiting = kEnd;
  std::bit_cast<Owner::Destroyer>(destroy)(owner);
  if (waiting != kEnd) [[unlikely]] {
    DestroyWaiting();
  }
  waiting = kNone;
}

namespace {

// What a report does unless the program says otherwise: it says what went wrong, with the
// error's verbose form, on standard error, and aborts.
void ReportAndAbort(Misuse misuse, const Error& err) noexcept {
  const char* const what = misuse == Misuse::kUnchecked
                               ? "sentinel: a failure was dropped without being looked at (test "
                                 "it, match it or pass it on, or drop it with sentinel::Ignore):\n"
                               : "sentinel: a failure was reported without an error:\n";
  std::string text;
#if defined(__cpp_exceptions)
  try {
    text = Verbose(err).Text();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the report is written all the same
  }
#else
  text = Verbose(err).Text();
#endif
  // What writing the report gives is of no use: the program aborts either way.
  static_cast<void>(std::fputs(what, stderr));
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
  static_cast<void>(std::fputs("\n", stderr));
  static_cast<void>(std::fflush(stderr));
  std::abort();
}

std::atomic<UncheckedErrorHandler> unchecked_error_handler{nullptr};

// The Owner of a block that refers to a constant, which holds nothing to destroy.
SENTINEL_INTERNAL_DESTROYER void DestroyConstantsBlock(Owner* owner) noexcept {
  std::destroy_at(owner);
  ::operator delete(owner);
}

// Whether a block refers to a constant, as ConstantInBlock() makes one.
bool IsConstantsBlock(const Owner& owner) noexcept {
  return owner.DestroyerOf() == &DestroyConstantsBlock;
}

}  // namespace

void Report(Misuse misuse, const Error& err) noexcept {
  const UncheckedErrorHandler handler = unchecked_error_handler.load(std::memory_order_acquire);
  (handler != nullptr ? handler : &ReportAndAbort)(misuse, err);
}

Error ConstantInBlock(const ErrorValue& constant) noexcept {
  void* const storage = ::operator new(sizeof(Owner), std::nothrow);
  if (storage == nullptr) {
    return Owner::Refer(constant);
  }
  auto* const owner = ::new (storage) Owner{};
  owner->destroy.store(std::bit_cast<std::uintptr_t>(&DestroyConstantsBlock),
                       std::memory_order_relaxed);
  owner->value = &constant;
  return owner->Take();
}

}  // namespace internal

UncheckedErrorHandler SetUncheckedErrorHandler(UncheckedErrorHandler handler) noexcept {
  return internal::unchecked_error_handler.exchange(handler, std::memory_order_acq_rel);
}

namespace {

using internal::Owner;

using internal::AsJoin;
using internal::AsWrap;
using internal::Block;
using internal::JoinError;
using internal::WrapError;

// The room for stacked wraps that a block made by Wrap() or Describe() keeps: enough for four
// wraps with contexts of 32 bytes, so that an error that gains context on its way up through a
// few levels stays in one or two allocations. A Join() keeps none: joins are made in batches,
// where that room would multiply the memory they take; nor does a wrap of a shared error.
constexpr std::size_t kRoomForWraps = 4 * (sizeof(WrapError) + 32);
// And room for the text of the chain, which a program most often asks once, at its top, to log:
// a line of that length is built in the block rather than in an allocation of its own.
constexpr std::size_t kRoomForText = 128;

// The Block of the block that holds `value`, the last value of its block, where that is a value
// of this image's Wrap(), Describe() or Join(); otherwise null.
Block* BlockWithRoom(const ErrorValue& value) noexcept {
  if (const WrapError* wrap = AsWrap(value)) {
    return &wrap->BlockOf();
  }
  if (const JoinError* join = AsJoin(value)) {
    return &join->BlockOf();
  }
  return nullptr;
}

// A WrapError on `cause` with `own` as its context or whole text, or no error if there is no
// cause: stacked on the cause in its block where the cause's Error is its block's only one and
// the block has room, and otherwise in a block of its own, which takes the cause over.
template <bool kTraced>
sentinel::Error WrapIn(sentinel::Error& cause, std::string_view own, WrapError::Part what,
                       SourceLocation where);

// WrapIn() for a wrap of a constant while stack traces are captured: a call of its own, so that
// the wraps made without a trace keep their shape.
[[gnu::noinline]] sentinel::Error WrapInTraced(sentinel::Error& cause, std::string_view own,
                                               WrapError::Part what, SourceLocation where) {
  return WrapIn<true>(cause, own, what, where);
}

template <bool kTraced>
sentinel::Error WrapIn(sentinel::Error& cause, std::string_view own, WrapError::Part what,
                       SourceLocation where) {
  if (!Owner::Holds(cause)) {
    return {};
  }
  Owner* const owner = Owner::Of(cause);
  const bool shared = owner != nullptr && owner->references.load(std::memory_order_acquire) != 1;
  if (owner != nullptr && !shared) {
    if (Block* const block = BlockWithRoom(*owner->value)) {
      const Block::Room room = block->Take(sizeof(WrapError), alignof(WrapError), own.size());
      if (room.value != nullptr) {
        owner->value = ::new (room.value) WrapError(
            {}, *owner->value, internal::KeepText(room.text, own), what, *block, false, where);
        return std::move(cause);
      }
    }
  }
  // A wrap of a constant begins a failure, and keeps its stack trace where they are captured.
  if constexpr (!kTraced) {
    if (internal::capture_stack_traces.load(std::memory_order_relaxed) &&
        (owner == nullptr || internal::IsConstantsBlock(*owner))) [[unlikely]] {
      return WrapInTraced(cause, own, what, where);
    }
  }
  // A wrap of an error that others keep too is most often kept itself, and then never stacked
  // on: its block keeps no room.
  const std::size_t room_size = shared ? 0 : kRoomForWraps;
  const std::size_t text_room_size = shared ? 0 : kRoomForText;
  const ErrorRef cause_value = Owner::ValueOf(cause);
  static_assert(alignof(Block) <= alignof(WrapError));
  // A text too long for its block's size to be a size asks Own() for more than any allocation
  // can be.
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  constexpr std::size_t kLongestText = kMost - internal::kValueOffset<WrapError> -
                                       sizeof(WrapError) - sizeof(Block) - kRoomForWraps -
                                       kRoomForText;
  const std::size_t extra_size =
      own.size() > kLongestText ? kMost : sizeof(Block) + room_size + text_room_size + own.size();
  return internal::Own<WrapError>(
      extra_size,
      [&](void* value, std::byte* extra) {
        // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the allocation
        std::byte* const text = extra + sizeof(Block);
        std::byte* const room = text + own.size();
        std::byte* const text_room_end = room + room_size + text_room_size;
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for it
        auto* const block = ::new (extra) Block(room, room + room_size, text_room_end);
        // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        return ::new (value) WrapError(std::move(cause), cause_value, internal::KeepText(text, own),
                                       what, *block, true, where);
      },
      where, /*origin=*/kTraced);
}

}  // namespace

// Each makes its wrap in one function, with no call but the allocation's: most failures are
// wrapped on their way up. Unchecked code calls the first two; checked code the two that follow,
// and marks what they make.
[[gnu::flatten]] Error Wrap(Error cause, std::string_view context, SourceLocation where) {
  return WrapIn<false>(cause, context, WrapError::Part::kContext, where);
}

[[gnu::flatten]] Error Describe(Error condition, std::string_view text, SourceLocation where) {
  return WrapIn<false>(condition, text, WrapError::Part::kWholeText, where);
}

namespace internal {

[[gnu::flatten]] Error WrapAt(Error&& cause, std::string_view context, SourceLocation where) {
  return WrapIn<false>(cause, context, WrapError::Part::kContext, where);
}

[[gnu::flatten]] Error DescribeAt(Error&& condition, std::string_view text, SourceLocation where) {
  return WrapIn<false>(condition, text, WrapError::Part::kWholeText, where);
}

Error JoinAt(std::span<const Error> errors, SourceLocation where) { return Join(errors, where); }

Error FailureWithoutError(SourceLocation where) noexcept {
  // The library's own copy, equal to kFailureWithoutError by its text: an address of that
  // constant would make GCC emit it as a unique symbol where it does not fold it (at -O0), which
  // keeps a library that links this one loaded for good.
  static constexpr SentinelError kWithoutError{kFailureWithoutError.Error()};
  Error cause = kWithoutError;
  Error err;
#if defined(__cpp_exceptions)
  try {
    err = WrapIn<false>(cause, kWithoutError.Error(), WrapError::Part::kWholeText, where);
  } catch (const std::bad_alloc&) {
    err = kWithoutError;
  }
#else
  err = WrapIn<false>(cause, kWithoutError.Error(), WrapError::Part::kWholeText, where);
#endif
  Report(Misuse::kEmptyFailure, err);
  return err;
}

}  // namespace internal

Error Join(std::span<const Error> errors, SourceLocation where) {
  std::size_t count = 0;
  for (const Error& err : errors) {
    count += Owner::Holds(err) ? 1U : 0U;
  }
  if (count == 0) {
    return {};
  }
  const std::size_t kept_size = count * sizeof(Error);
  const std::size_t wrapped_size = count * sizeof(ErrorRef);
  static_assert(alignof(Block) <= alignof(JoinError) && alignof(Error) <= alignof(Block) &&
                sizeof(Block) % alignof(Error) == 0 && alignof(ErrorRef) <= alignof(Error));
  return internal::Own<JoinError>(
      sizeof(Block) + kept_size + wrapped_size,
      [&](void* value, std::byte* extra) {
        // NOLINTBEGIN(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic): arrays
        // made in the allocation
        auto* const kept = reinterpret_cast<Error*>(extra + sizeof(Block));
        auto* const wrapped = reinterpret_cast<ErrorRef*>(extra + sizeof(Block) + kept_size);
        std::byte* const end = extra + sizeof(Block) + kept_size + wrapped_size;
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for it
        auto* const block = ::new (extra) Block(end, end, end);
        std::size_t at = 0;
        for (const Error& err : errors) {
          if (Owner::Holds(err)) {
            std::construct_at(kept + at, err);
            std::construct_at(wrapped + at, Owner::ValueOf(kept[at]));
            ++at;
          }
        }
        // NOLINTEND(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic)
        return ::new (value) JoinError(std::span(kept, count), std::span(wrapped, count), *block);
      },
      where);
}

Error Join(std::initializer_list<Error> errors, SourceLocation where) {
  // The span of the list's pointer and size: its constructor from a range names the standard
  // library's customization points, which GCC makes unique symbols at -O0 (as it does every
  // inline variable it emits), and which keep a library that links this one loaded for good.
  return Join(std::span<const Error>(errors.begin(), errors.size()), where);
}

Error Join(const Error& first, const Error& second, const Error& third, const Error& fourth,
           const Error& fifth, const Error& sixth, const Error& seventh, const Error& eighth,
           SourceLocation where) {
  const std::array<Error, 8> all{first, second, third, fourth, fifth, sixth, seventh, eighth};
  return Join(std::span<const Error>(all), where);
}

namespace internal {

const void* WhereOf(const ErrorValue& value, const Owner* owner) noexcept {
  if (const WrapError* wrap = AsWrap(value)) {
    return &wrap->Where();
  }
  if (const JoinError* join = AsJoin(value)) {
    return &OwnerOfFirst(*join).where;
  }
  if (owner != nullptr && owner->value == &value) {
    return &owner->where;
  }
  return nullptr;
}

LibraryKind LibraryKindOf(const ErrorValue& err) noexcept {
  if (const WrapError* wrap = AsWrap(err)) {
    return {wrap->What() == WrapError::Part::kContext ? LibraryKind::kWrap : LibraryKind::kDescribe,
            wrap->Context()};
  }
  if (AsJoin(err) != nullptr) {
    return {LibraryKind::kJoin, {}};
  }
  return {};
}

const Error* KeptAt(const ErrorValue& err, std::size_t index) noexcept {
  if (const WrapError* wrap = AsWrap(err)) {
    return wrap->KeptCause();
  }
  if (const JoinError* join = AsJoin(err)) {
    return index < join->Kept().size() ? &join->Kept()[index] : nullptr;
  }
  if (const OwnedKindHooks* hooks = err.KindInfo().owned_hooks) {
    return hooks->kept(err, index);
  }
  return nullptr;
}

}  // namespace internal

std::ostream& operator<<(std::ostream& out, ErrorRef err) {
  return out << (err ? err->Error() : kNoErrorText);
}

}  // namespace v1
}  // namespace sentinel
