// The parts of an error that the verbose form, Visit() and the JSON text read and write alike.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "library/error_parts.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>

#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
#include <cxxabi.h>
#endif

namespace sentinel {
inline namespace v1 {

namespace {

// The name of a kind's C++ type, as the platform spells it, without the library's inline
// namespace.
std::string TypeName(const std::type_info& type) {
  std::string name = type.name();
#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  if (demangled != nullptr) {
    name = demangled.get();
  }
#endif
  constexpr std::string_view kInline = "sentinel::v1::";
  for (std::size_t at = name.find(kInline); at != std::string::npos; at = name.find(kInline, at)) {
    name.erase(at + std::string_view("sentinel::").size(), std::string_view("v1::").size());
  }
  return name;
}

}  // namespace

namespace internal {

void AppendKindName(std::string& out, const ErrorValue& err, LibraryKind::Which which) {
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
  const internal::ErrorKindInfo& kind = err.KindInfo();
  if (kind.owned_hooks != nullptr) {
    out += "sentinel::Attach";
  } else if (&kind == &kKindInfo<SentinelError>) {
    out += "sentinel::SentinelError";  // as TypeName() spells it, without demangling
  } else if (kind.type != nullptr) {
    out += TypeName(*kind.type);
  } else if (!kind.plain_name.empty()) {
    out += kind.plain_name;
  } else {
    out += "<a kind without a name>";
  }
}

Decoded DecodeUtf8(std::string_view text, std::size_t at) noexcept {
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
void AppendDecimal(std::string& out, std::uint64_t number) {
  std::array<char, 20> digits;  // NOLINT(cppcoreguidelines-pro-type-member-init): as written
  std::size_t start = digits.size();
  do {
    digits[--start] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  out.append(digits.data() + start, digits.size() - start);  // NOLINT(*-pointer-arithmetic)
}

std::string PrintedValue(const OwnedKindHooks& hooks, const ErrorValue& err) {
  if (hooks.write_value == nullptr) {
    return {};
  }
  std::ostringstream value;
#if defined(__cpp_exceptions)
  try {
    hooks.write_value(value, err);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& exception) {
    return std::string("<unprintable: ") + exception.what() + '>';
  } catch (...) {
    return "<unprintable: an exception of unknown type>";
  }
#else
  hooks.write_value(value, err);
#endif
  return value.str();
}

}  // namespace internal

}  // namespace v1
}  // namespace sentinel
