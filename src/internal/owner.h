// internal/owner.h: how an Error owns a value: the head of its allocation, the count of the
// Errors that share it, and how the image that made it destroys it. Included by owned_errors.h,
// after the interface it declares; nothing here is part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_OWNER_H_
#define SENTINEL_ERRORS_INTERNAL_OWNER_H_

#ifndef SENTINEL_ERRORS_OWNED_ERRORS_H_
#error "internal/owner.h is included by owned_errors.h; include that instead"
#endif

namespace sentinel::internal {

// Owner
//
// The head of an owned value's allocation, which holds the value after it: how many Errors share
// the value, and how to destroy it and free the allocation. The function is the one that the
// image which allocated the value compiled, so the value is freed by that image's allocator,
// whichever image drops the last Error.
struct Owner {
  using Destroyer = void (*)(Owner* owner) noexcept;

  std::atomic<std::uint32_t> references{1};
  Destroyer destroy = nullptr;
  const ErrorValue* value = nullptr;

  // The Error that takes over this owner's one reference.
  [[nodiscard]] Error Take() noexcept { return Error(this); }

  // The owner of what `err` holds, or null for no error or a constant. For tests.
  [[nodiscard]] static const Owner* Of(const Error& err) noexcept { return err.OwnerOrNull(); }
};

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

template <class Kind>
void Destroy(Owner* owner) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): made non-const, shared as const
  std::destroy_at(const_cast<Kind*>(static_cast<const Kind*>(owner->value)));
  std::destroy_at(owner);
  Free<kAlignment<Kind>>(owner);
}

// An Error that owns a Kind, made in one allocation that holds the Owner, the Kind and
// `extra_size` bytes after it for the Kind's own use (a text, say). `make(where, extra)`
// constructs the Kind at `where` and returns it; `extra` is aligned as the Kind is. If it throws,
// the allocation is freed.
template <class Kind, class Make>
Error Own(std::size_t extra_size, Make&& make) {
  constexpr std::size_t kOffset = kValueOffset<Kind>;
  void* const storage = Allocate<kAlignment<Kind>>(kOffset + sizeof(Kind) + extra_size);
  struct FreedUnlessKept {
    explicit FreedUnlessKept(void* allocated) noexcept : storage(allocated) {}
    FreedUnlessKept(const FreedUnlessKept&) = delete;
    FreedUnlessKept(FreedUnlessKept&&) = delete;
    FreedUnlessKept& operator=(const FreedUnlessKept&) = delete;
    FreedUnlessKept& operator=(FreedUnlessKept&&) = delete;
    ~FreedUnlessKept() {
      if (storage != nullptr) {
        Free<kAlignment<Kind>>(storage);
      }
    }
    void* storage;
  } guard{storage};
  // Addresses within the allocation just sized, which clang's -Wunsafe-buffer-usage (in
  // -Weverything) would have carry bounds that a raw allocation has no type for.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#pragma clang diagnostic ignored "-Wunsafe-buffer-usage"
#endif
  auto* const bytes = static_cast<std::byte*>(storage);
  // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): within the allocation
  const Kind* const value =
      std::forward<Make>(make)(bytes + kOffset, bytes + kOffset + sizeof(Kind));
  // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  auto* const owner = ::new (storage) Owner{};
  owner->destroy = &Destroy<Kind>;
  owner->value = value;
  guard.storage = nullptr;
  return owner->Take();
}

// Copies `text` into the bytes that Own() keeps after a value, and gives the copy.
inline std::string_view KeepText(std::byte* extra, std::string_view text) noexcept {
  auto* const chars = reinterpret_cast<char*>(extra);  // NOLINT(*-reinterpret-cast): bytes
  std::char_traits<char>::copy(chars, text.data(), text.size());
  return {chars, text.size()};
}

// MakeError<SentinelError>()'s text: the one a SentinelError made from `args` has.
template <class... Args>
std::string_view SentinelTextOf(const Args&... args) noexcept {
  if constexpr (sizeof...(Args) == 1 && (std::is_same_v<Args, SentinelError> && ...)) {
    return (args.Error(), ...);
  } else {
    return SentinelError(args...).Error();
  }
}

}  // namespace sentinel::internal

namespace sentinel {

template <ErrorKindType Kind, class... Args>
Error MakeError(Args&&... args) {
  if constexpr (std::is_same_v<Kind, SentinelError>) {
    const std::string_view text = internal::SentinelTextOf(args...);
    return internal::Own<SentinelError>(text.size(), [text](void* where, std::byte* extra) {
      return ::new (where) SentinelError(internal::KeepText(extra, text));
    });
  } else {
    return internal::Own<Kind>(0, [&args...](void* where, std::byte* /*extra*/) {
      return ::new (where) Kind(std::forward<Args>(args)...);
    });
  }
}

template <MovedErrorValue Kind>
Error::Error(Kind&& value)  // NOLINT(bugprone-forwarding-reference-overload): rvalues only
    : Error(MakeError<std::remove_const_t<Kind>>(std::forward<Kind>(value))) {}

inline Error::Error(internal::Owner* owner) noexcept
    : value_(std::bit_cast<const ErrorValue*>(std::bit_cast<std::uintptr_t>(owner) | 1U)) {}

constexpr Error::Error(const Error& other) noexcept : value_(other.value_) { Retain(); }

constexpr Error::Error(Error&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

constexpr Error& Error::operator=(const Error& other) noexcept {
  if (this != &other) {
    other.Retain();
    Release();
    value_ = other.value_;
  }
  return *this;
}

constexpr Error& Error::operator=(Error&& other) noexcept {
  if (this != &other) {
    Release();
    value_ = std::exchange(other.value_, nullptr);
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

// The last Error of a value, which no other thread can then be copying, destroys it without an
// atomic write.
constexpr void Error::Release() noexcept {
  if (!internal::ConstantEvaluated()) {
    if (internal::Owner* const owner = OwnerOrNull()) {
      if (owner->references.load(std::memory_order_acquire) == 1 ||
          owner->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        owner->destroy(owner);
      }
    }
  }
  value_ = nullptr;
}

}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_OWNER_H_
