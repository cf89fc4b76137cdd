// library/error_parts.h: what the verbose form, Visit() and the JSON text share of how an error's
// parts are read and written. The library's own; not installed.

#ifndef SENTINEL_LIBRARY_ERROR_PARTS_H_
#define SENTINEL_LIBRARY_ERROR_PARTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

// Relative to this file, so that the sources build with no include directory given.
#include "../sentinel/encoding.h"
#include "../sentinel/owned_errors.h"
#include "library_kinds.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// A name as the platform's ABI spells it (a type's, or a function's symbol), demangled where it
// is a C++ name, and as it is otherwise.
[[nodiscard]] std::string Demangled(const char* name);

// The name of a kind's C++ type, as the platform spells it, without the library's inline
// namespace.
[[nodiscard]] std::string TypeName(const std::type_info& type);

// Appends the name of the error's kind, as the library spells its own and the platform the
// user's: without a string of its own, where it is the library's. Inline, as the next two, since
// the printing asks them of every error.
inline void AppendKindName(std::string& out, const ErrorValue& err, LibraryKind::Which which) {
  switch (which) {
    case LibraryKind::kWrap:
      out += "sentinel::Wrap";
      return;
    case LibraryKind::kDescribe:
      out += "sentinel::Describe";
      return;
    case LibraryKind::kJoin:
      out += "sentinel::Join";
      return;
    case LibraryKind::kNone:
      break;
  }
  const ErrorKindInfo& kind = err.KindInfo();
  if (kind.owned_hooks != nullptr) {
    out += "sentinel::Attach";
  } else if (&kind == &kKindInfo<SentinelError>) {
    out += "sentinel::SentinelError";  // as TypeName() spells it, without demangling
  } else if (IsOfKind<RemoteError>(err)) {
    out += As<RemoteError>(err).KindName();  // the kind it was where it was encoded
  } else if (kind.type != nullptr) {
    out += TypeName(*kind.type);
  } else if (!kind.plain_name.empty()) {
    out += kind.plain_name;
  } else {
    out += "<a kind without a name>";
  }
}

// The code point that a UTF-8 sequence of `text` at `at` spells, and its length in bytes; a
// length of 0 where no valid sequence begins there (a stray or missing continuation byte, an
// overlong form, a surrogate, or past U+10FFFF).
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
};
[[nodiscard]] inline Decoded DecodeUtf8(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code_point = lead & 0x1fU;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code_point = lead & 0x0fU;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code_point = lead & 0x07U;
  } else {
    return {};
  }
  if (text.size() - at < length) {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0U) != 0x80U) {
      return {};
    }
    code_point = (code_point << 6U) | (byte(i) & 0x3fU);
  }
  constexpr std::array<char32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kLeast.at(length) || code_point > 0x10ffff ||
      (code_point >= 0xd800 && code_point <= 0xdfff)) {
    return {};
  }
  return {code_point, length};
}

// Appends `number` in decimal. Not with std::to_string or std::to_chars, whose digit table GCC
// makes a unique symbol, which the shared library would export and which would keep it from
// being unloaded.
inline void AppendDecimal(std::string& out, std::uint64_t number) {
  std::array<char, 20> digits;  // NOLINT(cppcoreguidelines-pro-type-member-init): as written
  std::size_t start = digits.size();
  do {
    digits[--start] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  out.append(digits.data() + start, digits.size() - start);  // NOLINT(*-pointer-arithmetic)
}

// An attached value, printed as it is; where its printing throws, a marker that says so instead,
// so that a log written from a destructor or a noexcept path cannot end the program. Only
// std::bad_alloc, the printing's own failure, goes on to the caller. Empty where the value
// cannot be printed.
[[nodiscard]] std::string PrintedValue(const OwnedKindHooks& hooks, const ErrorValue& err);

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_LIBRARY_ERROR_PARTS_H_
