// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/owned_errors.h"

#include "library/library_kinds.h"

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
  std::fputs(what, stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  std::abort();
}

std::atomic<UncheckedErrorHandler> unchecked_error_handler{nullptr};

// The Owner of a block that refers to a constant, which holds nothing to destroy.
SENTINEL_INTERNAL_DESTROYER void DestroyConstantsBlock(Owner* owner) noexcept {
  std::destroy_at(owner);
  ::operator delete(owner);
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

// A text that an error builds when it is first asked for it: `size` characters after this head.
struct Text {
  Text* next = nullptr;  // the block's texts, newest first
  std::size_t size = 0;

  [[nodiscard]] std::string_view View() const noexcept {
    // NOLINTNEXTLINE(*-reinterpret-cast,*-pointer-arithmetic): the characters follow the head
    return {reinterpret_cast<const char*>(this + 1), size};
  }
};

void FreeText(Text* text) noexcept {
  std::destroy_at(text);
  ::operator delete(text);
}

// What a block made by Wrap(), Describe() or Join() keeps for all of its values, just after its
// first value: the texts they built, and the room left for wraps to be stacked on its last
// value, from the front for the values and from the back for their texts. Only the code of the
// image that made the block stacks wraps in it, so its values are all of one image.
class Block {
 public:
  Block(std::byte* room_begin, std::byte* room_end) noexcept
      : room_begin_(room_begin), room_end_(room_end) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&&) = delete;
  Block& operator=(Block&&) = delete;
  ~Block() {
    for (Text* text = texts_.load(std::memory_order_acquire); text != nullptr;) {
      Text* const next = text->next;
      FreeText(text);
      text = next;
    }
  }

  // Keeps a text that one of the block's values built.
  void Keep(Text* text) noexcept {
    text->next = texts_.load(std::memory_order_relaxed);
    while (!texts_.compare_exchange_weak(text->next, text, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
  }

  // Room for a value of `size` bytes, aligned as `alignment` asks, and `text_size` bytes of
  // text: where each goes, or nulls if the block has not the room. Only while the block has one
  // Error, whose thread alone may then stack.
  struct Room {
    void* value = nullptr;
    std::byte* text = nullptr;
  };
  Room Take(std::size_t size, std::size_t alignment, std::size_t text_size) noexcept {
    const auto begin = std::bit_cast<std::uintptr_t>(room_begin_);
    const auto end = std::bit_cast<std::uintptr_t>(room_end_);
    const std::uintptr_t aligned = (begin + alignment - 1) / alignment * alignment;
    if (aligned > end || end - aligned < size || end - aligned - size < text_size) {
      return {};
    }
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the room
    room_begin_ += aligned - begin + size;
    room_end_ -= text_size;
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    return {std::bit_cast<void*>(aligned), room_end_};
  }

 private:
  std::atomic<Text*> texts_{nullptr};
  std::byte* room_begin_;
  std::byte* room_end_;
};

// A text that an error builds from the errors it is made of when it is first asked for it, and
// keeps in its block. Threads that ask at once may each build it; the first to finish keeps its
// own, and the others use that one and free theirs.
class TextOnFirstAsk {
 public:
  // The text, built by `build` unless it was already, or kTextUnavailable if there is not the
  // memory to build it.
  template <class Build>
  std::string_view Get(Block& block, Build build) const noexcept {
    if (const Text* const built = text_.load(std::memory_order_acquire)) {
      return built->View();
    }
    Text* const made = build();
    if (made == nullptr) {
      return kTextUnavailable;
    }
    const Text* first = nullptr;
    if (!text_.compare_exchange_strong(first, made, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
      FreeText(made);
      return first->View();
    }
    block.Keep(made);
    return made->View();
  }

  [[nodiscard]] bool Built() const noexcept {
    return text_.load(std::memory_order_acquire) != nullptr;
  }

 private:
  mutable std::atomic<const Text*> text_{nullptr};
};

// Text* BuildText(const ErrorValue& err), below: what TextOnFirstAsk builds.
Text* BuildText(const sentinel::ErrorValue& err) noexcept;

// The error that Wrap() and Describe() make: a text of its own, and the cause it wraps. Wrap's
// text is its context, ": " and the cause's text, built when first asked; Describe's is its
// own. The first value of a block owns its cause and the block's Block; one stacked on its cause
// in the cause's block owns nothing, since the block keeps the cause.
class WrapError final : public ErrorKind<WrapError> {
 public:
  // Its cause, or the value it is stacked on, was made before it. Declared ahead of the
  // constructors, where the kind's record is made and reads it.
  static constexpr bool kSentinelWrapsOnlyOlder = true;
  static constexpr bool kSentinelEqualByIdentity = true;  // equal to itself alone
  enum class Part : bool { kContext, kWholeText };

  WrapError(sentinel::Error owned_cause, ErrorRef cause, std::string_view own, Part what,
            Block& block, bool first_in_block, SourceLocation where) noexcept
      : cause_(std::move(owned_cause)),
        wrapped_{cause},
        own_(own),
        what_(what),
        first_in_block_(first_in_block),
        block_(&block),
        where_(where) {}
  WrapError(const WrapError&) = delete;
  WrapError(WrapError&&) = delete;
  WrapError& operator=(const WrapError&) = delete;
  WrapError& operator=(WrapError&&) = delete;
  ~WrapError() {
    if (first_in_block_) {
      std::destroy_at(block_);
    }
  }

  [[nodiscard]] std::string_view Error() const noexcept override {
    if (what_ == Part::kWholeText) {
      return own_;
    }
    return text_.Get(*block_, [this] { return BuildText(*this); });
  }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

  // Whether it adds its context before its cause's text, in a text that is still to be built.
  [[nodiscard]] bool AddsContext() const noexcept {
    return what_ == Part::kContext && !text_.Built();
  }
  [[nodiscard]] std::string_view Context() const noexcept { return own_; }
  [[nodiscard]] Part What() const noexcept { return what_; }
  [[nodiscard]] const ErrorValue& Cause() const noexcept { return *wrapped_[0]; }
  // The Error that keeps the cause: null for a wrap stacked on it, whose block keeps it.
  [[nodiscard]] const sentinel::Error* KeptCause() const noexcept {
    return first_in_block_ ? &cause_ : nullptr;
  }
  [[nodiscard]] Block& BlockOf() const noexcept { return *block_; }
  [[nodiscard]] const SourceLocation& Where() const noexcept { return where_; }

 private:
  sentinel::Error cause_;
  std::array<ErrorRef, 1> wrapped_;
  std::string_view own_;
  Part what_;
  bool first_in_block_;
  Block* block_;
  // Its own, since a wrap stacked on another value shares that value's Owner.
  SourceLocation where_;
  TextOnFirstAsk text_;
};

// The error that Join() makes: the errors it wraps and keeps alive, all in its block, and their
// texts, each after a line feed but the first, built when first asked.
class JoinError final : public ErrorKind<JoinError> {
 public:
  static constexpr bool kSentinelWrapsOnlyOlder = true;   // it joins Errors made before it
  static constexpr bool kSentinelEqualByIdentity = true;  // equal to itself alone
  JoinError(std::span<sentinel::Error> kept, std::span<ErrorRef> wrapped, Block& block) noexcept
      : kept_(kept), wrapped_(wrapped), block_(&block) {}
  JoinError(const JoinError&) = delete;
  JoinError(JoinError&&) = delete;
  JoinError& operator=(const JoinError&) = delete;
  JoinError& operator=(JoinError&&) = delete;
  ~JoinError() {
    std::destroy(kept_.begin(), kept_.end());
    std::destroy_at(block_);
  }

  [[nodiscard]] std::string_view Error() const noexcept override {
    return text_.Get(*block_, [this] { return BuildText(*this); });
  }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

  [[nodiscard]] bool TextToBuild() const noexcept { return !text_.Built(); }
  [[nodiscard]] Block& BlockOf() const noexcept { return *block_; }
  [[nodiscard]] std::span<const sentinel::Error> Kept() const noexcept { return kept_; }

 private:
  std::span<sentinel::Error> kept_;
  std::span<ErrorRef> wrapped_;
  Block* block_;
  TextOnFirstAsk text_;
};

// This image's WrapError or JoinError, or null. A value of another image's is taken as any other
// error is, by its Error(); their kinds are local to an image, and never one kind with these.
const WrapError* AsWrap(const ErrorValue& err) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return &err.KindInfo() == &internal::kKindInfo<WrapError> ? static_cast<const WrapError*>(&err)
                                                            : nullptr;
}
const JoinError* AsJoin(const ErrorValue& err) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return &err.KindInfo() == &internal::kKindInfo<JoinError> ? static_cast<const JoinError*>(&err)
                                                            : nullptr;
}

constexpr std::string_view kContextSeparator = ": ";
constexpr std::string_view kJoinSeparator = "\n";

// A piece of an error's text: a text as it stands, or, if `err` is not null, an error whose
// pieces come next.
struct Piece {
  std::string_view text;
  const ErrorValue* err = nullptr;
};

// The pieces still to visit, last first: a few in place, and more in memory of its own, taken
// without throwing, so that the library's sources build without exceptions too.
class Pieces {
 public:
  Pieces() noexcept = default;
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  Pieces(Pieces&&) = delete;
  Pieces& operator=(Pieces&&) = delete;
  ~Pieces() {
    if (pieces_ != in_place_.data()) {
      ::operator delete(pieces_);
    }
  }

  [[nodiscard]] bool Empty() const noexcept { return size_ == 0; }
  Piece Pop() noexcept { return pieces_[--size_]; }  // NOLINT(*-pointer-arithmetic)

  // Whether there was the memory for it.
  [[nodiscard]] bool Push(Piece piece) noexcept {
    if (size_ == capacity_) {
      const std::size_t capacity = 2 * capacity_;
      auto* const more =
          static_cast<Piece*>(::operator new(capacity * sizeof(Piece), std::nothrow));
      if (more == nullptr) {
        return false;
      }
      std::uninitialized_copy_n(pieces_, size_, more);
      if (pieces_ != in_place_.data()) {
        ::operator delete(pieces_);
      }
      pieces_ = more;
      capacity_ = capacity;
    }
    pieces_[size_++] = piece;  // NOLINT(*-pointer-arithmetic)
    return true;
  }

 private:
  std::array<Piece, 32> in_place_{};
  Piece* pieces_ = in_place_.data();
  std::size_t size_ = 0;
  std::size_t capacity_ = in_place_.size();
};

// Gives `visit` the pieces of the whole text of `top`, in order: the contexts of the wraps that
// still have no text, the texts of the errors they are made of, and the separators. Walks them
// with a stack of its own, never recursively, so that a text of any depth takes the same stack.
// False if there was not the memory for that stack.
template <class Visit>
bool VisitPieces(const ErrorValue& top, Visit visit) noexcept {
  Pieces pieces;
  if (!pieces.Push({{}, &top})) {
    return false;
  }
  while (!pieces.Empty()) {
    const Piece piece = pieces.Pop();
    if (piece.err == nullptr) {
      visit(piece.text);
      continue;
    }
    const ErrorValue& err = *piece.err;
    const bool is_top = &err == &top;
    if (const WrapError* wrap = AsWrap(err); wrap != nullptr && (is_top || wrap->AddsContext())) {
      visit(wrap->Context());
      visit(kContextSeparator);
      if (!pieces.Push({{}, &wrap->Cause()})) {
        return false;
      }
    } else if (const JoinError* join = AsJoin(err);
               join != nullptr && (is_top || join->TextToBuild())) {
      const std::span<const ErrorRef> wrapped = join->Wrapped();
      for (std::size_t i = wrapped.size(); i-- > 0;) {
        if (!pieces.Push({{}, &*wrapped[i]}) || (i > 0 && !pieces.Push({kJoinSeparator}))) {
          return false;
        }
      }
    } else {
      visit(err.Error());
    }
  }
  return true;
}

// The whole text of `err`, a WrapError or JoinError of this image, in an allocation of its own;
// null if there is not the memory for it.
Text* BuildText(const ErrorValue& err) noexcept {
  std::size_t size = 0;
  bool too_long = false;
  if (!VisitPieces(err,
                   [&](std::string_view piece) {
                     too_long = too_long || piece.size() > std::numeric_limits<std::size_t>::max() -
                                                               sizeof(Text) - size;
                     size += too_long ? 0 : piece.size();
                   }) ||
      too_long) {
    return nullptr;
  }
  void* const storage = ::operator new(sizeof(Text) + size, std::nothrow);
  if (storage == nullptr) {
    return nullptr;
  }
  auto* const text = ::new (storage) Text{.next = nullptr, .size = size};
  // NOLINTNEXTLINE(*-reinterpret-cast,*-pointer-arithmetic): the characters follow the head
  char* const chars = reinterpret_cast<char*>(text + 1);
  // The pieces are the same the second time, but for one of another image's errors that could
  // not build its text the first time and could the second: what does not fit is not written,
  // and then there is no text.
  std::size_t written = 0;
  bool fits = true;
  if (!VisitPieces(err,
                   [&](std::string_view piece) {
                     fits = fits && piece.size() <= size - written;
                     if (fits) {
                       // NOLINTNEXTLINE(*-pointer-arithmetic): within the size
                       std::char_traits<char>::copy(chars + written, piece.data(), piece.size());
                       written += piece.size();
                     }
                   }) ||
      !fits || written != size) {
    FreeText(text);
    return nullptr;
  }
  return text;
}

// The room for stacked wraps that a block made by Wrap() or Describe() keeps: enough for four
// wraps with contexts of 32 bytes, so that an error that gains context on its way up through a
// few levels stays in one or two allocations. A Join() keeps none: joins are made in batches,
// where that room would multiply the memory they take; nor does a wrap of a shared error.
constexpr std::size_t kRoomForWraps = 4 * (sizeof(WrapError) + 32);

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
  // A wrap of an error that others keep too is most often kept itself, and then never stacked
  // on: its block keeps no room.
  const std::size_t room_size = shared ? 0 : kRoomForWraps;
  const ErrorRef cause_value = Owner::ValueOf(cause);
  static_assert(alignof(Block) <= alignof(WrapError));
  // A text too long for its block's size to be a size asks Own() for more than any allocation
  // can be.
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  constexpr std::size_t kLongestText =
      kMost - internal::kValueOffset<WrapError> - sizeof(WrapError) - sizeof(Block) - kRoomForWraps;
  const std::size_t extra_size =
      own.size() > kLongestText ? kMost : sizeof(Block) + room_size + own.size();
  return internal::Own<WrapError>(
      extra_size,
      [&](void* value, std::byte* extra) {
        // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the allocation
        std::byte* const text = extra + sizeof(Block);
        std::byte* const room = text + own.size();
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for it
        auto* const block = ::new (extra) Block(room, room + room_size);
        // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        return ::new (value) WrapError(std::move(cause), cause_value, internal::KeepText(text, own),
                                       what, *block, true, where);
      },
      where);
}

}  // namespace

// Each makes its wrap in one function, with no call but the allocation's: most failures are
// wrapped on their way up. Unchecked code calls the first two; checked code the two that follow,
// and marks what they make.
[[gnu::flatten]] Error Wrap(Error cause, std::string_view context, SourceLocation where) {
  return WrapIn(cause, context, WrapError::Part::kContext, where);
}

[[gnu::flatten]] Error Describe(Error condition, std::string_view text, SourceLocation where) {
  return WrapIn(condition, text, WrapError::Part::kWholeText, where);
}

namespace internal {

[[gnu::flatten]] Error WrapAt(Error&& cause, std::string_view context, SourceLocation where) {
  return WrapIn(cause, context, WrapError::Part::kContext, where);
}

[[gnu::flatten]] Error DescribeAt(Error&& condition, std::string_view text, SourceLocation where) {
  return WrapIn(condition, text, WrapError::Part::kWholeText, where);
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
    err = WrapIn(cause, kWithoutError.Error(), WrapError::Part::kWholeText, where);
  } catch (const std::bad_alloc&) {
    err = kWithoutError;
  }
#else
  err = WrapIn(cause, kWithoutError.Error(), WrapError::Part::kWholeText, where);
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
        auto* const block = ::new (extra) Block(end, end);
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
