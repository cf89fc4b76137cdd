#include "sentinel_errors.h"

#include <cstddef>
#include <string_view>
#include <typeinfo>

namespace sentinel {

void SentinelError::Anchor() const noexcept {}

namespace internal {

namespace {

// Whether `text` begins with `prefix`.
bool StartsWith(const char* text, std::string_view prefix) noexcept {
  for (const char c : prefix) {
    if (*text++ != c) {  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic): ends at NUL
      return false;
    }
  }
  return true;
}

// Whether the name of an entity, mangled as it follows "L_Z" in a template argument, is of
// internal linkage: "L" before its own name, or before one of its name's components
// ("N2nsL1vE" for a static ns::v, or "NS_L1vE" where "S_" stands for a namespace named
// before). The components are read as far as identifiers and substitutions go.
bool InternalName(const char* name) noexcept {
  // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): read up to the NUL
  const auto digit = [](char c) { return '0' <= c && c <= '9'; };
  if (*name != 'N') {
    return *name == 'L';
  }
  for (++name; *name == 'r' || *name == 'V' || *name == 'K'; ++name) {
  }
  while (true) {
    if (*name == 'L') {
      return true;
    }
    if (digit(*name)) {  // an identifier, after its length
      std::size_t length = 0;
      for (; digit(*name); ++name) {
        length = length * 10 + static_cast<std::size_t>(*name - '0');
      }
      for (; length > 0 && *name != '\0'; --length) {
        ++name;
      }
    } else if (*name == 'S' && 'a' <= name[1] && name[1] <= 'z') {  // "St" for std::, and such
      name += 2;
    } else if (*name == 'S') {  // "S_", "S0_": a name given before
      for (++name; digit(*name) || ('A' <= *name && *name <= 'Z'); ++name) {
      }
      if (*name != '_') {
        return false;
      }
      ++name;
    } else {
      return false;
    }
  }
  // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
}

// Whether a type's mangled name shows it to be local to one image, as C++ makes it though the
// platform's type information may not (clang's joins such types by name): a class declared
// inside a function, whose name is a local name ("Z" first); a name inside an unnamed namespace
// ("_GLOBAL__N"); or a function or variable of internal linkage as a template argument. Read by
// hand rather than through the C library: a program that never meets a record of another image
// then binds no more of it at start-up.
bool LocalToImage(const char* mangled) noexcept {
  if (*mangled == 'Z') {
    return true;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): up to the NUL
  for (const char* at = mangled; *at != '\0'; ++at) {
    if (StartsWith(at, "_GLOBAL__N") ||
        (StartsWith(at, "L_Z") && InternalName(at + 3))) {  // NOLINT(*-pointer-arithmetic)
      return true;
    }
  }
  return false;
}

}  // namespace

bool SameKindAcrossImages(const ErrorKindInfo& lhs, const ErrorKindInfo& rhs) noexcept {
  if (lhs.size != rhs.size || lhs.alignment != rhs.alignment) {
    return false;
  }
  if (lhs.type != nullptr && rhs.type != nullptr) {
    return *lhs.type == *rhs.type && !LocalToImage(lhs.type->name());
  }
  return !lhs.plain_name.empty() && lhs.plain_name == rhs.plain_name;
}

}  // namespace internal

}  // namespace sentinel
