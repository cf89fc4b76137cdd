// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/sentinel_errors.h"

#include <cstddef>
#include <string_view>
#include <typeinfo>

namespace sentinel {
inline namespace v1 {
namespace internal {

namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): mangled names are read up to
// their NUL

// Whether `text` begins with `prefix`.
bool StartsWith(const char* text, std::string_view prefix) noexcept {
  for (const char c : prefix) {
    if (*text++ != c) {  // stops at the NUL, which no prefix holds
      return false;
    }
  }
  return true;
}

constexpr bool IsDigit(char c) noexcept { return '0' <= c && c <= '9'; }

// What follows one component of a mangled nested name: an identifier after its length, or a
// substitution, "St" for std:: and such, or "S_", "S0_" for a name given before. Null if no
// component starts at `name`.
const char* SkipComponent(const char* name) noexcept {
  if (IsDigit(*name)) {
    std::size_t length = 0;
    for (; IsDigit(*name); ++name) {
      length = length * 10 + static_cast<std::size_t>(*name - '0');
    }
    for (; length > 0 && *name != '\0'; --length) {
      ++name;
    }
    return name;
  }
  if (*name != 'S') {
    return nullptr;
  }
  if ('a' <= name[1] && name[1] <= 'z') {
    return name + 2;
  }
  for (++name; IsDigit(*name) || ('A' <= *name && *name <= 'Z'); ++name) {
  }
  return *name == '_' ? name + 1 : nullptr;
}

// Whether the name of an entity, mangled as it follows "L_Z" in a template argument, is of
// internal linkage: "L" before its own name, or before one of its name's components
// ("N2nsL1vE" for a static ns::v, "NS_L1vE" where "S_" stands for a namespace named before).
bool InternalName(const char* name) noexcept {
  if (*name != 'N') {
    return *name == 'L';
  }
  for (++name; *name == 'r' || *name == 'V' || *name == 'K'; ++name) {
  }
  while (name != nullptr && *name != 'L') {
    name = SkipComponent(name);
  }
  return name != nullptr;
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
  for (const char* at = mangled; *at != '\0'; ++at) {
    if (StartsWith(at, "_GLOBAL__N") || (StartsWith(at, "L_Z") && InternalName(at + 3))) {
      return true;
    }
  }
  return false;
}

// The mangled name of a type, without the '*' that libstdc++ puts before the names of types that
// it compares by address (those of unnamed namespaces, which LocalToImage() finds by name).
const char* MangledName(const std::type_info& type) noexcept {
  const char* name = type.name();
  return *name == '*' ? name + 1 : name;
}

// Whether two type_infos say one type. Under the Itanium C++ ABI (every platform but MSVC's) a
// type's mangled name is one string in every image, and says one type alone outside what
// LocalToImage() finds. The standard library's own comparison is not asked: libc++ compares the
// objects' addresses for every type, and two images' type_infos for one type are two objects
// where either image hides its symbols, as a shared library built with hidden visibility does;
// and libstdc++ 12's operator== in C++23 asks `if consteval`, which clang 14 answers yes at run
// time too, and then compares addresses as well. MSVC's type_info compares its decorated names,
// which its before() orders.
bool OneType(const std::type_info& lhs, const std::type_info& rhs) noexcept {
#if defined(_MSC_VER)
  return !lhs.before(rhs) && !rhs.before(lhs);
#else
  const char* lhs_name = MangledName(lhs);
  const char* rhs_name = MangledName(rhs);
  for (; *lhs_name == *rhs_name; ++lhs_name, ++rhs_name) {
    if (*lhs_name == '\0') {
      return true;
    }
  }
  return false;
#endif
}

// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)

}  // namespace

bool EqualAcrossImages(const ErrorValue& lhs, const ErrorValue& rhs) noexcept {
  return SameKindAcrossImages(lhs.KindInfo(), rhs.KindInfo()) && EqualOfOneKind(lhs, rhs);
}

bool SameKindAcrossImages(const ErrorKindInfo& lhs, const ErrorKindInfo& rhs) noexcept {
  if (lhs.size != rhs.size || lhs.alignment != rhs.alignment) {
    return false;
  }
  if (lhs.type != nullptr && rhs.type != nullptr) {
    return OneType(*lhs.type, *rhs.type) && !LocalToImage(MangledName(*lhs.type));
  }
  return !lhs.plain_name.empty() && lhs.plain_name == rhs.plain_name;
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel
