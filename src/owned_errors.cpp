#include "owned_errors.h"

#include <array>
#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace sentinel {

namespace {

// The error that Wrap() and Describe() make: a text of its own, and the cause it wraps and keeps
// alive.
class WrapError final : public ErrorKind<WrapError> {
 public:
  WrapError(sentinel::Error cause, std::string_view text) noexcept
      : cause_(std::move(cause)), wrapped_{cause_}, text_(text) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

 private:
  sentinel::Error cause_;
  std::array<ErrorRef, 1> wrapped_;
  std::string_view text_;
};

// The error that Join() makes: a text of its own, and the errors it wraps and keeps alive, all
// in the allocation that holds it.
class JoinError final : public ErrorKind<JoinError> {
 public:
  JoinError(std::span<sentinel::Error> kept, std::span<ErrorRef> wrapped,
            std::string_view text) noexcept
      : kept_(kept), wrapped_(wrapped), text_(text) {}
  JoinError(const JoinError&) = delete;
  JoinError(JoinError&&) = delete;
  JoinError& operator=(const JoinError&) = delete;
  JoinError& operator=(JoinError&&) = delete;
  ~JoinError() { std::destroy(kept_.begin(), kept_.end()); }

  [[nodiscard]] std::string_view Error() const noexcept override { return text_; }
  [[nodiscard]] std::span<const ErrorRef> Wrapped() const noexcept override { return wrapped_; }

 private:
  std::span<sentinel::Error> kept_;
  std::span<ErrorRef> wrapped_;
  std::string_view text_;
};

// NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): texts written into allocations
// made to their size

// Copies `part` to `out`, and gives where it ends.
char* Append(char* out, std::string_view part) noexcept {
  return std::char_traits<char>::copy(out, part.data(), part.size()) + part.size();
}

constexpr std::string_view kContextSeparator = ": ";
static_assert(kContextSeparator.size() == 2);

}  // namespace

Error Wrap(Error cause, std::string_view context) {
  if (!cause) {
    return {};
  }
  const std::string_view cause_text = cause->Error();
  const std::size_t size = context.size() + kContextSeparator.size() + cause_text.size();
  return internal::Own<WrapError>(size, [&](void* where, std::byte* extra) {
    auto* const chars = reinterpret_cast<char*>(extra);  // NOLINT(*-reinterpret-cast): bytes
    char* const separator = Append(chars, context);
    separator[0] = kContextSeparator[0];  // two bytes, written without a call
    separator[1] = kContextSeparator[1];
    Append(separator + kContextSeparator.size(), cause_text);
    return ::new (where) WrapError(std::move(cause), std::string_view(chars, size));
  });
}

Error Describe(Error condition, std::string_view text) {
  if (!condition) {
    return {};
  }
  return internal::Own<WrapError>(text.size(), [&](void* where, std::byte* extra) {
    return ::new (where) WrapError(std::move(condition), internal::KeepText(extra, text));
  });
}

Error Join(std::span<const Error> errors) {
  std::size_t count = 0;
  std::size_t text_size = 0;
  for (const Error& err : errors) {
    if (err) {
      text_size += (count == 0 ? 0 : 1) + err->Error().size();
      ++count;
    }
  }
  if (count == 0) {
    return {};
  }
  const std::size_t kept_size = count * sizeof(Error);
  const std::size_t wrapped_size = count * sizeof(ErrorRef);
  static_assert(alignof(Error) <= alignof(JoinError) && alignof(ErrorRef) <= alignof(Error));
  return internal::Own<JoinError>(
      kept_size + wrapped_size + text_size, [&](void* where, std::byte* extra) {
        // NOLINTBEGIN(*-reinterpret-cast): arrays made in the allocation
        auto* const kept = reinterpret_cast<Error*>(extra);
        auto* const wrapped = reinterpret_cast<ErrorRef*>(extra + kept_size);
        auto* const chars = reinterpret_cast<char*>(extra + kept_size + wrapped_size);
        char* end = chars;
        std::size_t at = 0;
        for (const Error& err : errors) {
          if (err) {
            std::construct_at(kept + at, err);
            std::construct_at(wrapped + at, kept[at]);
            end = Append(at == 0 ? end : Append(end, "\n"), err->Error());
            ++at;
          }
        }
        // NOLINTEND(*-reinterpret-cast)
        return ::new (where) JoinError(std::span(kept, count), std::span(wrapped, count),
                                       std::string_view(chars, text_size));
      });
}

// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)

Error Join(std::initializer_list<Error> errors) { return Join(std::span(errors)); }

std::ostream& operator<<(std::ostream& out, ErrorRef err) {
  return out << (err ? err->Error() : kNoErrorText);
}

}  // namespace sentinel
