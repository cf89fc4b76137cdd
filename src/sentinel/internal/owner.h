// internal/owner.h: how an Error owns a value: the head of its allocation, the count of the
// Errors that share it, and how the image that made it destroys it. Included by owned_errors.h,
// after the interface it declares; nothing here is part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_OWNER_H_
#define SENTINEL_ERRORS_INTERNAL_OWNER_H_

#ifndef SENTINEL_ERRORS_OWNED_ERRORS_H_
#error "internal/owner.h is included by owned_errors.h; include that instead"
#endif

namespace sentinel {
inline namespace v1 {
namespace internal {

// Owner
//
// The head of an allocation that holds owned values, the block: how many Errors share it, which
// value they refer to, and how to destroy it and free the allocation. The function is the one
// that the image which allocated the block compiled, so the block is freed by that image's
// allocator, whichever image drops the last Error.
//
// A block holds one value; one that Wrap(), Describe() or Join() made may also hold wraps that a
// later Wrap() or Describe() stacked on it, each wrapping the one before, and the Errors of the
// block refer to the last (see owned_errors.cpp). Only an Error that is its block's only one
// gets a wrap stacked on it, so no Error ever sees the value it refers to change.
struct Owner {
  using Destroyer = void (*)(Owner* owner) noexcept;

  // How many Errors share the block. It cannot wrap: it would take more Errors than a 64-bit
  // address space holds. Once the last is dropped, it holds the next block waiting to be
  // destroyed (see Drop()).
  std::atomic<std::uint64_t> references{1};
  // The address of the function that destroys the block's first value and frees the block, and
  // kUnlooked while the failure that the block holds is still to be looked at (see "Checked
  // builds" in owned_errors.h). The functions are aligned to four bytes, so the mark never
  // takes a bit of the address.
  std::atomic<std::uintptr_t> destroy{0};
  // The value that the block's Errors refer to: its first, or the last wrap stacked on it.
  const ErrorValue* value = nullptr;
  // Where the first value was made; a wrap keeps its own (see SourceOf()).
  SourceLocation where{};

  // The Error that takes over this owner's one reference.
  [[nodiscard]] Error Take() noexcept { return Error(this); }

  // The function that destroys the block.
  [[nodiscard]] Destroyer DestroyerOf() const noexcept;

  // Whether `err` holds an error, and the error it holds, without that being a look at it: for
  // the library's own code, which passes errors on and reads them for its own ends.
  [[nodiscard]] static bool Holds(const Error& err) noexcept { return err.value_ != nullptr; }
  [[nodiscard]] static const ErrorValue& ValueOf(const Error& err) noexcept { return *err.Value(); }

  // An Error that refers to `constant`, an error object of static storage duration, as one made
  // from it while compiling does.
  [[nodiscard]] static Error Refer(const ErrorValue& constant) noexcept {
    Error err;
    err.value_ = &constant;
    return err;
  }

  // The owner of what `err` holds, or null for no error or a constant.
  [[nodiscard]] static Owner* Of(const Error& err) noexcept { return err.OwnerOrNull(); }
};

// The mark of a block whose failure is still to be looked at, in Owner::destroy.
inline constexpr std::uintptr_t kUnlooked = 2;

inline Owner::Destroyer Owner::DestroyerOf() const noexcept {
  return std::bit_cast<Destroyer>(destroy.load(std::memory_order_relaxed) & ~kUnlooked);
}

// Marks the failure that `owner`'s block holds as still to be looked at, and as looked at. Each
// is a relaxed load, and a store where the mark changes: two threads that look at copies at
// once both store the same word.
inline void Arm(Owner& owner) noexcept {
  const std::uintptr_t word = owner.destroy.load(std::memory_order_relaxed);
  if ((word & kUnlooked) == 0) {
    owner.destroy.store(word | kUnlooked, std::memory_order_relaxed);
  }
}
inline void Disarm(Owner& owner) noexcept {
  const std::uintptr_t word = owner.destroy.load(std::memory_order_relaxed);
  if ((word & kUnlooked) != 0) {
    owner.destroy.store(word & ~kUnlooked, std::memory_order_relaxed);
  }
}

// Destroys `owner`'s block, and then, one after the other, every block whose last Error that
// drops: never recursively, so that dropping an error of any depth takes the same stack. A block
// dropped by no other block's destruction whose failure is still to be looked at is reported
// first (see SetUncheckedErrorHandler()). In owned_errors.cpp.
SENTINEL_API void Drop(Owner* owner) noexcept;

// Where a Kind stands in an allocation that begins with its Owner, and how that allocation is
// aligned.
template <class Kind>
inline constexpr std::size_t kValueOffset = (sizeof(Owner) + alignof(Kind) - 1) / alignof(Kind) *
                                            alignof(Kind);
template <class Kind>
inline constexpr std::size_t kAlignment = alignof(Kind) > alignof(Owner) ? alignof(Kind)
                                                                         : alignof(Owner);

// Memory for an owned value, from operator new: aligned beyond the default only where the kind
// needs it, since that costs more.
template <std::size_t kBytesAligned>
void* Allocate(std::size_t size) {
  if constexpr (kBytesAligned <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    return ::operator new(size);
  } else {
    return ::operator new (size, std::align_val_t{kBytesAligned});
  }
}

template <std::size_t kBytesAligned>
void Free(void* storage) noexcept {
  if constexpr (kBytesAligned <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(storage);
  } else {
    ::operator delete (storage, std::align_val_t{kBytesAligned});
  }
}

SENTINEL_RAW_MEMORY_BEGIN
// NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the allocation

// Destroys the first value of a block that holds a Kind, and frees the block. Wraps stacked on
// the value hold nothing that needs destroying: their cause is the value below them, and what
// they keep is the first value's. Aligned, for the mark that Owner::destroy keeps beside it.
template <class Kind>
SENTINEL_INTERNAL_DESTROYER void Destroy(Owner* owner) noexcept {
  auto* const bytes = reinterpret_cast<std::byte*>(owner);  // NOLINT(*-reinterpret-cast)
  std::destroy_at(std::launder(reinterpret_cast<Kind*>(bytes + kValueOffset<Kind>)));  // NOLINT
  std::destroy_at(owner);
  Free<kAlignment<Kind>>(owner);
}

// The stack trace of a block made while stack traces are captured (see CaptureStackTraces()):
// the return addresses of the calls that made it, innermost first, kept just before its Owner,
// and the function that destroys the block and frees the allocation from its start. Its Owner's
// destroyer is DestroyTracedBlock(), which is what tells a traced block from another: an older
// image's blocks have none, and nothing is read before their Owner. An older image's Drop()
// destroys a traced block all the same, through DestroyTracedBlock().
inline constexpr std::size_t kMostStackFrames = 32;
struct StackTraceRecord {
  Owner::Destroyer destroy;
  const ErrorValue* first;  // the block's first value, whose trace it is
  std::size_t count;
  std::array<void*, kMostStackFrames> frames;
};

// Whether errors made from no cause capture their stack trace; its only reader is Own()'s test.
SENTINEL_API extern std::atomic<bool> capture_stack_traces;

// Fills `frames` with the return addresses of the calls that led to the caller's caller, as many
// as fit, and gives how many it filled: 0 where the platform gives none.
SENTINEL_API std::size_t CaptureStackFrames(std::span<void*> frames) noexcept;

// The destroyer of every traced block: it calls the one that its StackTraceRecord names.
SENTINEL_INTERNAL_DESTROYER SENTINEL_API void DestroyTracedBlock(Owner* owner) noexcept;

// The StackTraceRecord of a block, or null for a block that has none.
// NOLINTBEGIN(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic): the record
// lies just before the Owner of a traced block
inline const StackTraceRecord* StackTraceOf(const Owner& owner) noexcept {
  if (owner.DestroyerOf() != &DestroyTracedBlock) {
    return nullptr;
  }
  return std::launder(reinterpret_cast<const StackTraceRecord*>(
      reinterpret_cast<const std::byte*>(&owner) - sizeof(StackTraceRecord)));
}
inline StackTraceRecord& StackTraceOf(Owner* owner) noexcept {
  return *std::launder(reinterpret_cast<StackTraceRecord*>(reinterpret_cast<std::byte*>(owner) -
                                                           sizeof(StackTraceRecord)));
}
// NOLINTEND(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic)

// How far a traced block's Owner lies from the start of its allocation: room for the record,
// rounded up so that the Owner and the Kind stay aligned.
template <class Kind>
inline constexpr std::size_t kTracePrefix =
    (sizeof(StackTraceRecord) + kAlignment<Kind> - 1) / kAlignment<Kind>* kAlignment<Kind>;

// Destroys the first value of a traced block that holds a Kind, and frees the block.
template <class Kind>
SENTINEL_INTERNAL_DESTROYER void DestroyTraced(Owner* owner) noexcept {
  auto* const bytes = reinterpret_cast<std::byte*>(owner);  // NOLINT(*-reinterpret-cast)
  std::destroy_at(std::launder(reinterpret_cast<Kind*>(bytes + kValueOffset<Kind>)));  // NOLINT
  std::destroy_at(&StackTraceOf(owner));
  std::destroy_at(owner);
  Free<kAlignment<Kind>>(bytes - kTracePrefix<Kind>);  // NOLINT(*-pointer-arithmetic)
}

// Frees an allocation unless it is kept, as Own() does when `make` throws.
template <std::size_t kBytesAligned>
struct FreedUnlessKept {
  explicit FreedUnlessKept(void* allocated) noexcept : storage(allocated) {}
  FreedUnlessKept(const FreedUnlessKept&) = delete;
  FreedUnlessKept(FreedUnlessKept&&) = delete;
  FreedUnlessKept& operator=(const FreedUnlessKept&) = delete;
  FreedUnlessKept& operator=(FreedUnlessKept&&) = delete;
  ~FreedUnlessKept() {
    if (storage != nullptr) {
      Free<kBytesAligned>(storage);
    }
  }
  void* storage;
};

// Own() for a block that keeps its stack trace: out of line, since it is taken only where
// traces are captured, and a call of its own, which the trace leaves out.
template <class Kind, class Make>
SENTINEL_INTERNAL_NOINLINE Error OwnTraced(std::size_t extra_size, Make&& make,
                                           SourceLocation made_at) {
  constexpr std::size_t kPrefix = kTracePrefix<Kind>;
  constexpr std::size_t kFixed = kPrefix + kValueOffset<Kind> + sizeof(Kind);
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  const std::size_t size = extra_size > kMost - kFixed ? kMost : kFixed + extra_size;
  void* const storage = Allocate<kAlignment<Kind>>(size);
  FreedUnlessKept<kAlignment<Kind>> guard{storage};
  auto* const bytes = static_cast<std::byte*>(storage) + kPrefix;
  const Kind* const value = std::forward<Make>(make)(bytes + kValueOffset<Kind>,
                                                     bytes + kValueOffset<Kind> + sizeof(Kind));
  auto* const owner = ::new (bytes) Owner{};
  StackTraceRecord& record = *::new (bytes - sizeof(StackTraceRecord))
                                 StackTraceRecord{&DestroyTraced<Kind>, value, 0, {}};
  record.count = CaptureStackFrames(record.frames);
  owner->destroy.store(std::bit_cast<std::uintptr_t>(&DestroyTracedBlock),
                       std::memory_order_relaxed);
  owner->value = value;
  owner->where = made_at;
  guard.storage = nullptr;
  return owner->Take();
}

// An Error that owns a Kind, made in one allocation, a block, that holds the Owner, the Kind and
// `extra_size` bytes after it for the Kind's own use (a text, say), and records that it was made
// at `made_at`. `make(where, extra)` constructs the Kind at `where` and returns it; `extra` is
// aligned as the Kind is. A size that no allocation can have fails as any failed allocation
// does, with std::bad_alloc; if `make` throws, the allocation is freed. Where `origin`, the error
// begins a failure, and keeps its stack trace while traces are captured.
template <class Kind, class Make>
Error Own(std::size_t extra_size, Make&& make, SourceLocation made_at, bool origin = false) {
  if (capture_stack_traces.load(std::memory_order_relaxed) && origin) [[unlikely]] {
    return OwnTraced<Kind>(extra_size, std::forward<Make>(make), made_at);
  }
  constexpr std::size_t kOffset = kValueOffset<Kind>;
  constexpr std::size_t kFixed = kOffset + sizeof(Kind);
  // A size past what size_t holds asks operator new for the most it can, which fails.
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  const std::size_t size = extra_size > kMost - kFixed ? kMost : kFixed + extra_size;
  void* const storage = Allocate<kAlignment<Kind>>(size);
  FreedUnlessKept<kAlignment<Kind>> guard{storage};
  auto* const bytes = static_cast<std::byte*>(storage);
  const Kind* const value = std::forward<Make>(make)(bytes + kOffset, bytes + kFixed);
  auto* const owner = ::new (storage) Owner{};
  owner->destroy.store(std::bit_cast<std::uintptr_t>(&Destroy<Kind>), std::memory_order_relaxed);
  owner->value = value;
  owner->where = made_at;
  guard.storage = nullptr;
  return owner->Take();
}

// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)

// The Owner of a value of a Kind that is always the first value of its block, made by Own().
// NOLINTBEGIN(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic): the block
// begins with its Owner, kValueOffset bytes before the value
template <class Kind>
const Owner& OwnerOfFirst(const Kind& value) noexcept {
  return *std::launder(reinterpret_cast<const Owner*>(reinterpret_cast<const std::byte*>(&value) -
                                                      kValueOffset<Kind>));
}
// NOLINTEND(*-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic)

// Copies `size` bytes from `from` to `to`. Texts of 8 to 32 bytes, the contexts and messages of
// most wraps, are copied as two blocks of 8 or 16 bytes that may overlap, without a call.
inline void CopyBytes(char* to, const char* from, std::size_t size) noexcept {
  // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the `size` bytes
  const auto copy_ends = [&]<std::size_t kBlock>(std::integral_constant<std::size_t, kBlock>) {
    std::array<char, kBlock> first{};
    std::array<char, kBlock> last{};
    std::char_traits<char>::copy(first.data(), from, kBlock);
    std::char_traits<char>::copy(last.data(), from + size - kBlock, kBlock);
    std::char_traits<char>::copy(to, first.data(), kBlock);
    std::char_traits<char>::copy(to + size - kBlock, last.data(), kBlock);
  };
  if (size >= 8 && size <= 16) {
    copy_ends(std::integral_constant<std::size_t, 8>{});
  } else if (size > 16 && size <= 32) {
    copy_ends(std::integral_constant<std::size_t, 16>{});
  } else if (size != 0) {
    std::char_traits<char>::copy(to, from, size);
  }
  // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
}

// Copies `text` into the bytes that Own() keeps after a value, and gives the copy.
inline std::string_view KeepText(std::byte* extra, std::string_view text) noexcept {
  auto* const chars = reinterpret_cast<char*>(extra);  // NOLINT(*-reinterpret-cast): bytes
  CopyBytes(chars, text.data(), text.size());
  return {chars, text.size()};
}

SENTINEL_RAW_MEMORY_END

// MakeError<SentinelError>()'s text: the one a SentinelError made from `args` has, a buffer's
// up to its first NUL among them.
template <class... Args>
std::string_view SentinelTextOf(Args&&... args) noexcept {
  return SentinelError(std::forward<Args>(args)...).Error();
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

namespace sentinel {
inline namespace v1 {

// What every MakeError() does, for a call made at `made_at`; `origin` as Own() takes it.
namespace internal {
template <ErrorKindType Kind, class... Args>
Error MakeOwnedAt(SourceLocation made_at, bool origin, Args&&... args) {
  if constexpr (std::is_same_v<Kind, SentinelError>) {
    const std::string_view text = SentinelTextOf(std::forward<Args>(args)...);
    return Own<SentinelError>(
        text.size(),
        [text](void* where, std::byte* extra) {
          // NOLINTNEXTLINE(clang-analyzer-cplusplus.PlacementNew): a block sized for the value
          return ::new (where) SentinelError(KeepText(extra, text));
        },
        made_at, origin);
  } else {
    return Own<Kind>(
        0,
        [&args...](void* where, std::byte* /*extra*/) {
          return ::new (where) Kind(std::forward<Args>(args)...);
        },
        made_at, origin);
  }
}

// An error made from no cause, which begins a failure.
template <ErrorKindType Kind, class... Args>
Error MakeErrorAt(SourceLocation made_at, Args&&... args) {
  return MakeOwnedAt<Kind>(made_at, /*origin=*/true, std::forward<Args>(args)...);
}

// Where a value was made, as SourceOf() gives it: null for one that records none.
inline const SourceLocation* Recorded(const SourceLocation& where) noexcept {
  return where.Line() == 0 ? nullptr : &where;
}

inline const SourceLocation* RecordedAt(const void* where) noexcept {
  return where == nullptr ? nullptr : Recorded(*static_cast<const SourceLocation*>(where));
}

// What SourceOf() asks of the library, out of line: where `value` was made, where it is a wrap,
// join or attachment of this library's, or else, with `owner`, the Owner of the block whose
// Errors refer to it, where the block's first value was; null if it is not known. A pointer to a
// SourceLocation as the library's build spells it, which is the size of one pointer with or
// without std::source_location: null, or one whose line() is 0, where it has none.
[[nodiscard]] SENTINEL_API const void* WhereOf(const ErrorValue& value,
                                               const Owner* owner) noexcept;

// What the library's own kinds that carry a value or keep their causes tell Verbose() and
// SourceOf() of themselves (see OwnedKindHooks in kind_info.h).
struct OwnedKindHooks {
  // Where the value was made: it is always the first value of a block.
  const SourceLocation* (*where)(const ErrorValue& err) noexcept;
  // The Error that keeps the error at `index` in the value's Wrapped().
  const Error* (*kept)(const ErrorValue& err, std::size_t index) noexcept;
  // Writes the value it carries, where it can be printed; null where it cannot.
  void (*write_value)(std::ostream& out, const ErrorValue& err);
};

// What an attachment's hooks tell of its value besides: its field name (see FieldName<T>) and
// how it is written as JSON, or null where it has no JSON form (see JsonForm<T>).
struct AttachedValueHooks {
  std::string_view field_name;
  void (*write_json)(std::string& out, const ErrorValue& err);
};

// The hooks of an image built with the headers of version 1.1 or before have no
// AttachedValueHooks, and OwnedKindHooks cannot grow: its readers would read past the end of an
// older image's. Older hooks' kept() gives the cause whatever the index; newer ones give their
// AttachedValueHooks for this index instead, which tells the two apart by what they answer.
inline constexpr std::size_t kValueHooksIndex = std::numeric_limits<std::size_t>::max();

// The AttachedValueHooks of an attachment whose hooks are `hooks`, or null for an older image's.
inline const AttachedValueHooks* ValueHooksOf(const OwnedKindHooks& hooks,
                                              const ErrorValue& attachment) noexcept {
  const Error* const asked = hooks.kept(attachment, kValueHooksIndex);
  if (asked == hooks.kept(attachment, 0)) {
    return nullptr;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): made from one, as kept() says
  return reinterpret_cast<const AttachedValueHooks*>(asked);
}

}  // namespace internal

// What checked code does with an error it makes, or passes on to be looked at by its caller:
// marks it as still to be looked at. Nothing in unchecked code.
// (Its namespace is internal's own checked one: a namespace named internal inside the checked
// namespace would make every use of internal:: ambiguous.)
namespace internal {
SENTINEL_INTERNAL_CHECKED_BEGIN
SENTINEL_INTERNAL_ALWAYS_INLINE inline void MarkMade([[maybe_unused]] const Error& err) noexcept {
#if SENTINEL_CHECKED
  if (Owner* const owner = Owner::Of(err)) {
    Arm(*owner);
  }
#endif
}
SENTINEL_INTERNAL_CHECKED_END
}  // namespace internal

SENTINEL_INTERNAL_CHECKED_BEGIN
template <ErrorKindType Kind>
Error MakeError(SourceLocation where) {
  Error err = internal::MakeErrorAt<Kind>(where);
  internal::MarkMade(err);
  return err;
}
template <ErrorKindType Kind, class A>
Error MakeError(A&& a, SourceLocation where) {
  Error err = internal::MakeErrorAt<Kind>(where, std::forward<A>(a));
  internal::MarkMade(err);
  return err;
}
template <ErrorKindType Kind, class A, class B>
Error MakeError(A&& a, B&& b, SourceLocation where) {
  Error err = internal::MakeErrorAt<Kind>(where, std::forward<A>(a), std::forward<B>(b));
  internal::MarkMade(err);
  return err;
}
template <ErrorKindType Kind, class A, class B, class C>
Error MakeError(A&& a, B&& b, C&& c, SourceLocation where) {
  Error err = internal::MakeErrorAt<Kind>(where, std::forward<A>(a), std::forward<B>(b),
                                          std::forward<C>(c));
  internal::MarkMade(err);
  return err;
}
template <ErrorKindType Kind, class A, class B, class C, class D>
Error MakeError(A&& a, B&& b, C&& c, D&& d, SourceLocation where) {
  Error err = internal::MakeErrorAt<Kind>(where, std::forward<A>(a), std::forward<B>(b),
                                          std::forward<C>(c), std::forward<D>(d));
  internal::MarkMade(err);
  return err;
}
template <ErrorKindType Kind, class A, class B, class C, class D, class E>
Error MakeError(A&& a, B&& b, C&& c, D&& d, E&& e, SourceLocation where) {
  Error err =
      internal::MakeErrorAt<Kind>(where, std::forward<A>(a), std::forward<B>(b), std::forward<C>(c),
                                  std::forward<D>(d), std::forward<E>(e));
  internal::MarkMade(err);
  return err;
}
template <ErrorKindType Kind, class A, class B, class C, class D, class E, class F>
Error MakeError(A&& a, B&& b, C&& c, D&& d, E&& e, F&& f, SourceLocation where) {
  Error err =
      internal::MakeErrorAt<Kind>(where, std::forward<A>(a), std::forward<B>(b), std::forward<C>(c),
                                  std::forward<D>(d), std::forward<E>(e), std::forward<F>(f));
  internal::MarkMade(err);
  return err;
}
SENTINEL_INTERNAL_CHECKED_END

template <MovedErrorValue Kind>
inline Error::Error(Kind&& value,  // NOLINT(bugprone-forwarding-reference-overload): rvalues only
                    SourceLocation where)
    : Error(internal::MakeErrorAt<std::remove_const_t<Kind>>(where, std::forward<Kind>(value))) {
#if SENTINEL_CHECKED
  internal::Arm(*OwnerOrNull());
#endif
}

template <std::same_as<Error> Owned>
const SourceLocation* SourceOf(const Owned& err) noexcept {
  if (!err) {
    return nullptr;
  }
  return internal::RecordedAt(internal::WhereOf(*err, internal::Owner::Of(err)));
}

inline const SourceLocation* SourceOf(ErrorRef err) noexcept {
  if (!err) {
    return nullptr;
  }
  if (const internal::OwnedKindHooks* hooks = err->KindInfo().owned_hooks) {
    return hooks->where(*err);
  }
  return internal::RecordedAt(internal::WhereOf(*err, nullptr));
}

// As casts rather than std::bit_cast, which clang 14's static analyzer cannot follow here.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): the
// owner's address with its lowest bit set, which an error value's address never has
inline Error::Error(internal::Owner* owner) noexcept
    : value_(reinterpret_cast<const ErrorValue*>(reinterpret_cast<std::uintptr_t>(owner) | 1U)) {}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)

// A look at the error (see "Checked builds"), in checked and unchecked code alike, so that code
// built either way may look at what checked code made: only an error that is there and owned has
// a mark to clear, in the Owner that reading it finds anyway, so a look costs one load and a
// branch, and testing an empty Error nothing more. Nothing while compiling, when only constants
// exist.
constexpr const ErrorValue* Error::LookedValue() const noexcept {
  if (internal::ConstantEvaluated()) {
    return value_;
  }
  internal::Owner* const owner = OwnerOrNull();
  if (owner == nullptr) {
    return value_;
  }
  internal::Disarm(*owner);
  return owner->value;
}

constexpr Error::operator bool() const noexcept {
  if (value_ == nullptr) {
    return false;
  }
  static_cast<void>(LookedValue());
  return true;
}

// The marks are repeated here, on the definitions, where clang 14 reads them.
constexpr Error::operator ErrorRef() const noexcept SENTINEL_LIFETIME_BOUND {
  return value_ == nullptr ? ErrorRef{} : ErrorRef{*LookedValue()};
}

constexpr const ErrorValue& Error::operator*() const noexcept SENTINEL_LIFETIME_BOUND {
  assert(value_ != nullptr && "sentinel::Error: * of an empty error");
  return *LookedValue();
}

constexpr const ErrorValue* Error::operator->() const noexcept SENTINEL_LIFETIME_BOUND {
  assert(value_ != nullptr && "sentinel::Error: -> of an empty error");
  return LookedValue();
}

constexpr Error::Error(const Error& other) noexcept : value_(other.value_) {
  if (!internal::ConstantEvaluated()) {
    if (internal::Owner* const owner = OwnerOrNull()) {
      internal::Disarm(*owner);
      owner->references.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

constexpr Error::Error(Error&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

// Each assignment takes what `other` holds before it releases its own: `other` may live inside
// the value released, as in `err = Find<Failed>(err)->Cause();`.
constexpr Error& Error::operator=(const Error& other) noexcept {
  if (this != &other) {
    const ErrorValue* const taken = other.value_;
    if (!internal::ConstantEvaluated()) {
      if (internal::Owner* const owner = other.OwnerOrNull()) {
        internal::Disarm(*owner);
      }
    }
    other.Retain();
    Release();
    value_ = taken;
  }
  return *this;
}

constexpr Error& Error::operator=(Error&& other) noexcept {
  if (this != &other) {
    const ErrorValue* const taken = std::exchange(other.value_, nullptr);
    Release();
    value_ = taken;
  }
  return *this;
}

constexpr Error::~Error() { Release(); }

constexpr const ErrorValue* Error::Value() const noexcept {
  if (internal::ConstantEvaluated()) {
    return value_;  // only constants exist while compiling
  }
  const internal::Owner* const owner = OwnerOrNull();
  return owner == nullptr ? value_ : owner->value;
}

inline internal::Owner* Error::OwnerOrNull() const noexcept {
  const auto bits = std::bit_cast<std::uintptr_t>(value_);
  return (bits & 1U) == 0 ? nullptr : std::bit_cast<internal::Owner*>(bits - 1);
}

constexpr void Error::Retain() const noexcept {
  if (!internal::ConstantEvaluated()) {
    if (internal::Owner* const owner = OwnerOrNull()) {
      owner->references.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

// The last Error of a block, which no other thread can then be copying, drops it without an
// atomic write.
constexpr void Error::Release() noexcept {
  if (!internal::ConstantEvaluated()) {
    if (internal::Owner* const owner = OwnerOrNull()) {
      if (owner->references.load(std::memory_order_acquire) == 1 ||
          owner->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        internal::Drop(owner);
      }
    }
  }
  value_ = nullptr;
}

inline void Ignore(const Error& err) noexcept {
  if (internal::Owner* const owner = internal::Owner::Of(err)) {
    internal::Disarm(*owner);
  }
}

namespace internal {
// What Wrap(), Describe() and Join() make, for the inline calls of those names in checked code:
// the library's own functions serve unchecked code alike. In owned_errors.cpp.
[[nodiscard]] SENTINEL_API Error WrapAt(Error&& cause, std::string_view context,
                                        SourceLocation where);
[[nodiscard]] SENTINEL_API Error DescribeAt(Error&& condition, std::string_view text,
                                            SourceLocation where);
[[nodiscard]] SENTINEL_API Error JoinAt(std::span<const Error> errors, SourceLocation where);
}  // namespace internal

#if SENTINEL_CHECKED
SENTINEL_INTERNAL_CHECKED_BEGIN
inline Error Wrap(Error cause, std::string_view context, SourceLocation where) {
  Error err = internal::WrapAt(std::move(cause), context, where);
  internal::MarkMade(err);
  return err;
}

inline Error Describe(Error condition, std::string_view text, SourceLocation where) {
  Error err = internal::DescribeAt(std::move(condition), text, where);
  internal::MarkMade(err);
  return err;
}

// The errors joined are looked at, since what the join keeps is never reported.
inline Error Join(std::span<const Error> errors, SourceLocation where) {
  for (const Error& err : errors) {
    Ignore(err);
  }
  Error err = internal::JoinAt(errors, where);
  internal::MarkMade(err);
  return err;
}

// The span of the list's pointer and size, as the library's own Join() makes it: its
// constructor from a range names the standard library's customization points, which GCC makes
// unique symbols at -O0, and which keep a library that uses this one loaded for good.
SENTINEL_RAW_MEMORY_BEGIN
inline Error Join(std::initializer_list<Error> errors, SourceLocation where) {
  return Join(std::span<const Error>(errors.begin(), errors.size()), where);
}
SENTINEL_RAW_MEMORY_END

inline Error Join(const Error& first, const Error& second, const Error& third, const Error& fourth,
                  const Error& fifth, const Error& sixth, const Error& seventh, const Error& eighth,
                  SourceLocation where) {
  const std::array<Error, 8> all{first, second, third, fourth, fifth, sixth, seventh, eighth};
  return Join(std::span<const Error>(all), where);
}
SENTINEL_INTERNAL_CHECKED_END
#endif

}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_OWNER_H_
