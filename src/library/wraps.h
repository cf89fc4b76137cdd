// library/wraps.h: the kinds that Wrap(), Describe() and Join() make, the block they share with
// the wraps stacked on them, and the buffers their texts are built in. The library's own; not
// installed.

#ifndef SENTINEL_LIBRARY_WRAPS_H_
#define SENTINEL_LIBRARY_WRAPS_H_

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

// Relative to this file, so that the sources build with no include directory given.
#include "../sentinel/owned_errors.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// TextBuffer
//
// A buffer that the texts of wraps and joins are built in, in one allocation with this head. Its
// used bytes grow at both ends: the text of a wrap is written just before its cause's text,
// where that one begins the used bytes, and a join's just after its first error's, where that
// one ends them. So the texts of a chain whose every level is asked for its text on the way up
// share one buffer for as long as it has room, and the next buffer has room in proportion to
// the text it is made for: all of them together hold a constant factor of the longest text. Bytes
// once written never change; each end only moves outwards, by one thread at a time.
class TextBuffer {
 public:
  // A buffer for a text of `size` bytes, with room for half as much again, and kLeastRoom more,
  // before it and after it; the text's bytes are at Front(). Null where there is not the memory.
  [[nodiscard]] static TextBuffer* Make(std::size_t size) noexcept;
  static void Free(TextBuffer* buffer) noexcept;

  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  TextBuffer(TextBuffer&&) = delete;
  TextBuffer& operator=(TextBuffer&&) = delete;
  ~TextBuffer() = default;

  // Where the text it was made for goes: for its maker to write, once, before it is published.
  [[nodiscard]] char* Front() const noexcept { return front_.load(std::memory_order_relaxed); }

  // Reserves `size` bytes just before `text`, which must begin the used bytes, or just after
  // `text_end`, which must end them: where to write them, or null where the used bytes begin or
  // end elsewhere, or there is not the room.
  [[nodiscard]] char* Before(const char* text, std::size_t size) noexcept;
  [[nodiscard]] char* After(const char* text_end, std::size_t size) noexcept;

  static constexpr std::size_t kLeastRoom = 32;

 private:
  friend class Block;

  TextBuffer(char* front, char* back, char* end) noexcept : front_(front), back_(back), end_(end) {}
  [[nodiscard]] char* Begin() noexcept;

  std::atomic<char*> front_;
  std::atomic<char*> back_;
  char* end_;
  TextBuffer* next_ = nullptr;  // the block's buffers, newest first
};

// BuiltText
//
// The text of one wrap or join, once it is built: where it is, and the buffer it is in. Threads
// that ask at once may each build it; the first to be done publishes its own, and the others
// wait the few stores it takes, and use that one.
class BuiltText {
 public:
  // A text, and the buffer it is in; null for one in a block's room.
  struct View {
    std::string_view text;
    TextBuffer* buffer = nullptr;
  };

  // Whether it is built, and what it is, once it is.
  [[nodiscard]] bool Built() const noexcept {
    const std::uintptr_t buffer = buffer_.load(std::memory_order_acquire);
    return buffer != kNone && buffer != kPublishing;
  }
  [[nodiscard]] View Get() const noexcept {
    const std::uintptr_t buffer = buffer_.load(std::memory_order_acquire);
    return {text_, buffer == kInBlock ? nullptr : std::bit_cast<TextBuffer*>(buffer)};
  }

  // Publishes `built` as the text, unless another was first: gives the one published.
  View Publish(View built) const noexcept;

 private:
  static constexpr std::uintptr_t kNone = 0;
  static constexpr std::uintptr_t kPublishing = 1;  // no buffer's address
  static constexpr std::uintptr_t kInBlock = 2;     // nor this: built in its block's room

  mutable std::atomic<std::uintptr_t> buffer_{kNone};
  mutable std::string_view text_;  // written by the one that publishes, before buffer_
};

// What a block made by Wrap(), Describe() or Join() keeps for all of its values, just after its
// first value: the buffers their texts were built in, the room left for wraps to be stacked on
// its last value, from the front for the values and from the back for their own texts, and room
// for texts built. Only the code of the image that made the block stacks wraps in it, so its
// values are all of one image. Texts are built by any thread that reaches a value, and take their
// room atomically; wraps are stacked by the thread that owns the block's one Error.
class Block {
 public:
  // A block with the room [room_begin, room_end) for stacking, and [room_end, text_room_end) for
  // texts.
  Block(std::byte* room_begin, std::byte* room_end, std::byte* text_room_end) noexcept
      : room_begin_(room_begin),
        room_end_(room_end),
        text_room_(room_end),
        text_room_left_(static_cast<std::size_t>(text_room_end - room_end)) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&&) = delete;
  Block& operator=(Block&&) = delete;
  ~Block() {
    for (TextBuffer* buffer = buffers_.load(std::memory_order_acquire); buffer != nullptr;) {
      TextBuffer* const next = buffer->next_;
      TextBuffer::Free(buffer);
      buffer = next;
    }
  }

  // Keeps a buffer that a text of one of the block's values was built in.
  void Keep(TextBuffer* buffer) noexcept {
    buffer->next_ = buffers_.load(std::memory_order_relaxed);
    while (!buffers_.compare_exchange_weak(buffer->next_, buffer, std::memory_order_release,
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

  // Room for a text of `size` bytes that a thread builds: where it goes, or null if the block has
  // not the room left.
  char* TakeText(std::size_t size) noexcept {
    std::size_t left = text_room_left_.load(std::memory_order_relaxed);
    do {
      if (left < size) {
        return nullptr;
      }
    } while (!text_room_left_.compare_exchange_weak(left, left - size, std::memory_order_relaxed));
    // NOLINTNEXTLINE(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic): in it
    return reinterpret_cast<char*>(text_room_ + (left - size));
  }

 private:
  std::atomic<TextBuffer*> buffers_{nullptr};
  std::byte* room_begin_;
  std::byte* room_end_;
  std::byte* const text_room_;
  std::atomic<std::size_t> text_room_left_;
};

class WrapError;
class JoinError;

// The whole text of a wrap or join of this image that is not built yet, built now and published
// (see error_texts.cpp); kTextUnavailable where there is not the memory to build it, or one of
// the errors it is made of has no text to give, and then nothing is kept.
[[nodiscard]] std::string_view BuildText(const WrapError& wrap) noexcept;
[[nodiscard]] std::string_view BuildText(const JoinError& join) noexcept;

// The error that Wrap() and Describe() make: a text of its own, and the cause it wraps. Wrap's
// text is its context, ": " and the cause's text, built when first asked; Describe's is its
// own. The first value of a block owns its cause and the block's Block; one stacked on its cause
// in the cause's block owns nothing, since the block keeps the cause.
class WrapError final : public ErrorKind<WrapError> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::internal::WrapError";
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
    if (text_.Built()) {
      return text_.Get().text;
    }
    return BuildText(*this);
  }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

  [[nodiscard]] std::string_view Context() const noexcept { return own_; }
  [[nodiscard]] Part What() const noexcept { return what_; }
  [[nodiscard]] const ErrorValue& Cause() const noexcept { return *wrapped_[0]; }
  // The Error that keeps the cause: null for a wrap stacked on it, whose block keeps it.
  [[nodiscard]] const sentinel::Error* KeptCause() const noexcept {
    return first_in_block_ ? &cause_ : nullptr;
  }
  [[nodiscard]] Block& BlockOf() const noexcept { return *block_; }
  [[nodiscard]] const SourceLocation& Where() const noexcept { return where_; }
  [[nodiscard]] const BuiltText& Text() const noexcept { return text_; }

 private:
  sentinel::Error cause_;
  std::array<ErrorRef, 1> wrapped_;
  std::string_view own_;
  Part what_;
  bool first_in_block_;
  Block* block_;
  // Its own, since a wrap stacked on another value shares that value's Owner.
  SourceLocation where_;
  BuiltText text_;
};

// The error that Join() makes: the errors it wraps and keeps alive, all in its block, and their
// texts, each after a line feed but the first, built when first asked.
class JoinError final : public ErrorKind<JoinError> {
 public:
  static constexpr std::string_view kSentinelKindName = "sentinel::v1::internal::JoinError";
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
    if (text_.Built()) {
      return text_.Get().text;
    }
    return BuildText(*this);
  }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

  [[nodiscard]] Block& BlockOf() const noexcept { return *block_; }
  [[nodiscard]] std::span<const sentinel::Error> Kept() const noexcept { return kept_; }
  [[nodiscard]] const BuiltText& Text() const noexcept { return text_; }

 private:
  std::span<sentinel::Error> kept_;
  std::span<ErrorRef> wrapped_;
  Block* block_;
  BuiltText text_;
};

// This image's WrapError or JoinError, or null. A value of another image's is taken as any other
// error is, by its Error(); their kinds are local to an image, and never one kind with these.
inline const WrapError* AsWrap(const ErrorValue& err) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return &err.KindInfo() == &kKindInfo<WrapError> ? static_cast<const WrapError*>(&err) : nullptr;
}
inline const JoinError* AsJoin(const ErrorValue& err) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): its record says so
  return &err.KindInfo() == &kKindInfo<JoinError> ? static_cast<const JoinError*>(&err) : nullptr;
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_WRAPS_H_
