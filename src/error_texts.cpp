// The texts of the library's wraps and joins: built when first asked, in one walk over the pieces
// they are made of, with a stack of the walk's own rather than recursion, into buffers shared
// along a chain (see TextBuffer in library/wraps.h).

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <thread>

#include "library/wraps.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within a buffer, whose bytes
// follow its head

TextBuffer* TextBuffer::Make(std::size_t size) noexcept {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  // Room on each side, and none where the text is too long for room to be counted.
  const std::size_t room = size > kMost / 4 - sizeof(TextBuffer) ? 0 : size / 2 + kLeastRoom;
  if (size > kMost - sizeof(TextBuffer) - 2 * room) {
    return nullptr;
  }
  void* const storage = ::operator new(sizeof(TextBuffer) + size + 2 * room, std::nothrow);
  if (storage == nullptr) {
    return nullptr;
  }
  char* const begin = static_cast<char*>(storage) + sizeof(TextBuffer);
  return ::new (storage) TextBuffer(begin + room, begin + room + size, begin + size + 2 * room);
}

void TextBuffer::Free(TextBuffer* buffer) noexcept {
  std::destroy_at(buffer);
  ::operator delete(buffer);
}

char* TextBuffer::Begin() noexcept {
  return reinterpret_cast<char*>(this) + sizeof(TextBuffer);  // NOLINT(*-reinterpret-cast)
}

char* TextBuffer::Before(const char* text, std::size_t size) noexcept {
  char* front = front_.load(std::memory_order_acquire);
  if (front != text || static_cast<std::size_t>(front - Begin()) < size) {
    return nullptr;
  }
  // Only one of the threads that find it so moves it.
  if (!front_.compare_exchange_strong(front, front - size, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
    return nullptr;
  }
  return front - size;
}

char* TextBuffer::After(const char* text_end, std::size_t size) noexcept {
  char* back = back_.load(std::memory_order_acquire);
  if (back != text_end || static_cast<std::size_t>(end_ - back) < size) {
    return nullptr;
  }
  if (!back_.compare_exchange_strong(back, back + size, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
    return nullptr;
  }
  return back;
}

// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)

BuiltText::View BuiltText::Publish(View built) const noexcept {
  std::uintptr_t none = kNone;
  if (buffer_.compare_exchange_strong(none, kPublishing, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
    text_ = built.text;
    buffer_.store(built.buffer != nullptr ? std::bit_cast<std::uintptr_t>(built.buffer) : kInBlock,
                  std::memory_order_release);
    return built;
  }
  // Another thread publishes its own, in the two stores above.
  while (!Built()) {
    std::this_thread::yield();
  }
  return Get();
}

namespace {

constexpr std::string_view kContextSeparator = ": ";
constexpr std::string_view kJoinSeparator = "\n";

// A growing array of trivially copyable values: a few in place, more in memory of its own, taken
// without throwing, so that the library's sources build without exceptions too.
template <class T, std::size_t kInPlace>
class SmallArray {
 public:
  SmallArray() noexcept {}  // NOLINT(modernize-use-equals-default): leaves in_place_ unwritten
  SmallArray(const SmallArray&) = delete;
  SmallArray& operator=(const SmallArray&) = delete;
  SmallArray(SmallArray&&) = delete;
  SmallArray& operator=(SmallArray&&) = delete;
  ~SmallArray() {
    if (items_ != in_place_.data()) {
      ::operator delete(items_);
    }
  }

  [[nodiscard]] bool Empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::span<const T> Items() const noexcept { return {items_, size_}; }
  T Pop() noexcept { return items_[--size_]; }  // NOLINT(*-pointer-arithmetic)

  // Whether there was the memory for it.
  [[nodiscard]] bool Push(const T& item) noexcept {
    if (size_ == capacity_) {
      if (capacity_ > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) {
        return false;
      }
      const std::size_t capacity = 2 * capacity_;
      auto* const more = static_cast<T*>(::operator new(capacity * sizeof(T), std::nothrow));
      if (more == nullptr) {
        return false;
      }
      std::uninitialized_copy_n(items_, size_, more);
      if (items_ != in_place_.data()) {
        ::operator delete(items_);
      }
      items_ = more;
      capacity_ = capacity;
    }
    items_[size_++] = item;  // NOLINT(*-pointer-arithmetic)
    return true;
  }

 private:
  // Written as it fills, not before: a text of a few pieces is built without clearing the rest.
  std::array<T, kInPlace> in_place_;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  T* items_ = in_place_.data();
  std::size_t size_ = 0;
  std::size_t capacity_ = kInPlace;
};

// A piece of a text: its bytes, and the buffer they are in where they are a built text of this
// image's, which a text built from it may then share.
using Piece = BuiltText::View;

// What is left to walk, last first: a piece as it stands, or, where `err` is not null, an error
// whose pieces come next.
struct Step {
  Piece piece;
  const ErrorValue* err = nullptr;
};

// Whether `text` is what an error gave where it had no text to give: this image's
// kTextUnavailable, or another's, which has the same bytes.
bool Unavailable(std::string_view text) noexcept {
  return text.data() == kTextUnavailable.data() || text == kTextUnavailable;
}

// Whether an error is an attachment, whose text is its cause's: the library's kinds that carry
// a value are the only ones with hooks for them, and wrap their cause alone.
bool IsAttachment(const ErrorValue& err) noexcept {
  return err.KindInfo().owned_hooks != nullptr && err.Wrapped().size() == 1;
}

// The walk over the pieces of a text, in order: what is left to walk, and the pieces so far.
class PieceWalk {
 public:
  explicit PieceWalk(SmallArray<Piece, 32>& pieces) noexcept : pieces_(pieces) {}

  // The pieces of the whole text of `top`, a wrap or join of this image, in order: the contexts of
  // the wraps whose texts are not built, the texts of the errors they are made of, and the
  // separators. An attachment is walked through to its cause; a wrap or join of this image whose
  // text is built is one piece. False where there was not the memory for the walk, or an error
  // gave no text.
  bool Walk(const ErrorValue& top) noexcept {
    if (!Expand(AsWrap(top), AsJoin(top))) {
      return false;
    }
    while (!steps_.Empty()) {
      const Step step = steps_.Pop();
      if (!(step.err == nullptr ? pieces_.Push(step.piece) : Take(*step.err))) {
        return false;
      }
    }
    return true;
  }

 private:
  bool Later(const ErrorValue& err) noexcept { return steps_.Push({{}, &err}); }
  bool Later(std::string_view text) noexcept { return steps_.Push({{text}}); }

  // Pushes the steps of a wrap's or join's own parts, last first.
  bool Expand(const WrapError* wrap, const JoinError* join) noexcept {
    if (wrap != nullptr) {
      return Later(wrap->Cause()) && Later(kContextSeparator) && Later(wrap->Context());
    }
    if (join == nullptr) {
      return false;  // neither: the walk is asked only of this image's wraps and joins
    }
    const std::span<const ErrorRef> joined = join->Wrapped();
    for (std::size_t i = joined.size(); i-- > 0;) {
      if (!Later(*joined[i]) || (i > 0 && !Later(kJoinSeparator))) {
        return false;
      }
    }
    return true;
  }

  // Takes what an error gives the text: its built text, its own, its parts, or its cause's.
  bool Take(const ErrorValue& err) noexcept {
    const WrapError* const wrap = AsWrap(err);
    const JoinError* const join = wrap == nullptr ? AsJoin(err) : nullptr;
    if (wrap != nullptr && wrap->What() == WrapError::Part::kWholeText) {
      return pieces_.Push({wrap->Context()});
    }
    if (wrap != nullptr || join != nullptr) {
      const BuiltText& text = wrap != nullptr ? wrap->Text() : join->Text();
      return text.Built() ? pieces_.Push(text.Get()) : Expand(wrap, join);
    }
    if (IsAttachment(err)) {
      return Later(*err.Wrapped().front());
    }
    const std::string_view text = err.Error();
    return !Unavailable(text) && pieces_.Push({text});
  }

  SmallArray<Step, 32> steps_;
  SmallArray<Piece, 32>& pieces_;
};

void Copy(char* to, std::span<const Piece> pieces) noexcept {
  for (const Piece& piece : pieces) {
    std::char_traits<char>::copy(to, piece.text.data(), piece.text.size());
    to += piece.text.size();  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  }
}

// The text of `size` bytes that `write` writes, in the room left in `block` where `in_room` and
// it fits, and otherwise in a buffer of its own that `block` keeps; published in `text` unless
// another thread was first (whose room, if it took some, stays unused).
template <class Write>
std::string_view PublishWhereItFits(const BuiltText& text, Block& block, std::size_t size,
                                    bool in_room, const Write& write) noexcept {
  if (char* const at = in_room ? block.TakeText(size) : nullptr) {
    write(at);
    return text.Publish({{at, size}}).text;
  }
  TextBuffer* const buffer = TextBuffer::Make(size);
  if (buffer == nullptr) {
    return kTextUnavailable;
  }
  write(buffer->Front());
  const BuiltText::View published = text.Publish({{buffer->Front(), size}, buffer});
  if (published.buffer != buffer) {
    TextBuffer::Free(buffer);
  } else {
    block.Keep(buffer);
  }
  return published.text;
}

// The whole text of `top`, built in one walk over its pieces: written just before its last
// piece, or just after its first, where that one is a built text that begins or ends the used
// bytes of its buffer and the buffer has the room; otherwise in a buffer of its own, which
// `block` then keeps. Published in `text`, unless another thread was first.
std::string_view Build(const ErrorValue& top, const BuiltText& text, Block& block) noexcept {
  SmallArray<Piece, 32> pieces;
  if (!PieceWalk(pieces).Walk(top)) {
    return kTextUnavailable;
  }
  const std::span<const Piece> all = pieces.Items();
  std::size_t size = 0;
  for (const Piece& piece : all) {
    if (piece.text.size() > std::numeric_limits<std::size_t>::max() - size) {
      return kTextUnavailable;
    }
    size += piece.text.size();
  }
  if (all.size() > 1) {
    const Piece& last = all.back();
    if (last.buffer != nullptr) {
      if (char* const at = last.buffer->Before(last.text.data(), size - last.text.size())) {
        Copy(at, all.first(all.size() - 1));
        return text.Publish({{at, size}, last.buffer}).text;
      }
    }
    const Piece& first = all.front();
    if (first.buffer != nullptr) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): its end
      const char* const end = first.text.data() + first.text.size();
      if (char* const at = first.buffer->After(end, size - first.text.size())) {
        Copy(at, all.subspan(1));
        return text.Publish({{first.text.data(), size}, first.buffer}).text;
      }
    }
  }
  return PublishWhereItFits(text, block, size, false, [&all](char* to) { Copy(to, all); });
}

// Where a chain of wraps whose texts are not built ends: the first error below `top` that gives
// its text as one piece (its built text, its whole text, or its own), walked through attachments.
struct ChainEnd {
  const ErrorValue* err;
  std::size_t contexts_size;  // of the contexts and their separators above it
};

// The end of the chain below `top`, or a null end where the text needs the whole walk: a join
// below whose text is not built, or more bytes than can be counted.
ChainEnd EndOfChain(const WrapError& top) noexcept {
  std::size_t size = 0;
  const ErrorValue* at = &top;
  for (;;) {
    const WrapError* const wrap = AsWrap(*at);
    if (wrap != nullptr) {
      if (wrap->What() == WrapError::Part::kWholeText || (at != &top && wrap->Text().Built())) {
        return {at, size};
      }
      const std::size_t own = wrap->Context().size() + kContextSeparator.size();
      if (own > std::numeric_limits<std::size_t>::max() - size) {
        return {nullptr, 0};
      }
      size += own;
      at = &wrap->Cause();
    } else if (IsAttachment(*at)) {
      at = &*at->Wrapped().front();
    } else {
      const JoinError* const join = AsJoin(*at);
      return {join == nullptr || join->Text().Built() ? at : nullptr, size};
    }
  }
}

// The piece that the end of a chain gives.
Piece PieceOfEnd(const ErrorValue& end) noexcept {
  if (const WrapError* const wrap = AsWrap(end)) {
    return wrap->What() == WrapError::Part::kWholeText ? Piece{wrap->Context()}
                                                       : wrap->Text().Get();
  }
  if (const JoinError* const join = AsJoin(end)) {
    return join->Text().Get();
  }
  return {end.Error()};
}

// Writes the contexts and separators of the chain from `top` down to `end`, as EndOfChain() found
// it: texts built since by other threads change nothing of what is written.
char* WriteContexts(const WrapError& top, const ErrorValue& end, char* to) noexcept {
  for (const ErrorValue* at = &top; at != &end;) {
    if (const WrapError* const wrap = AsWrap(*at)) {
      for (const std::string_view piece : {wrap->Context(), kContextSeparator}) {
        std::char_traits<char>::copy(to, piece.data(), piece.size());
        to += piece.size();  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
      }
      at = &wrap->Cause();
    } else {
      at = &*at->Wrapped().front();
    }
  }
  return to;
}

// The text of a wrap that tops a chain of wraps and attachments, as Build() makes it, counted in
// one pass down the chain and written in a second, without the walk's arrays: what most texts
// are. False where the chain needs the whole walk.
bool BuildChain(const WrapError& top, std::string_view& built) noexcept {
  const ChainEnd end = EndOfChain(top);
  if (end.err == nullptr) {
    return false;
  }
  const Piece last = PieceOfEnd(*end.err);
  if (Unavailable(last.text) ||
      last.text.size() > std::numeric_limits<std::size_t>::max() - end.contexts_size) {
    built = kTextUnavailable;
    return true;
  }
  const std::size_t size = end.contexts_size + last.text.size();
  if (last.buffer != nullptr) {
    if (char* const at = last.buffer->Before(last.text.data(), end.contexts_size)) {
      WriteContexts(top, *end.err, at);
      built = top.Text().Publish({{at, size}, last.buffer}).text;
      return true;
    }
  }
  // Where a text below is built already, the texts above it are most often asked in turn, as a
  // program that logs at each level asks them: they share a buffer that grows, where the room of
  // one block would hold one of them.
  const WrapError* const end_wrap = AsWrap(*end.err);
  const bool built_below = (end_wrap != nullptr && end_wrap->What() == WrapError::Part::kContext) ||
                           AsJoin(*end.err) != nullptr;
  built = PublishWhereItFits(top.Text(), top.BlockOf(), size, !built_below, [&](char* to) {
    std::char_traits<char>::copy(WriteContexts(top, *end.err, to), last.text.data(),
                                 last.text.size());
  });
  return true;
}

}  // namespace

std::string_view BuildText(const WrapError& wrap) noexcept {
  if (std::string_view built; BuildChain(wrap, built)) {
    return built;
  }
  return Build(wrap, wrap.Text(), wrap.BlockOf());
}

std::string_view BuildText(const JoinError& join) noexcept {
  return Build(join, join.Text(), join.BlockOf());
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel
