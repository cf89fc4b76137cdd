// The names of exceptions' types, as FromCurrentException() attaches them.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "library/spin_lock.h"
#include "sentinel/owned_errors.h"

#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
#include <cxxabi.h>
#endif

namespace sentinel {
inline namespace v1 {
namespace internal {

namespace {

// The name of a type as C++ spells it, from its mangled name.
std::string Demangled(const char* mangled) {
  std::string name = mangled;
#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  if (demangled != nullptr) {
    name = demangled.get();
  }
  // libc++ spells its inline namespace (std::__1::system_error): the name as written is
  // std::system_error, as libstdc++ gives it.
  for (std::size_t at = name.find("std::__"); at != std::string::npos;
       at = name.find("std::__", at + 5)) {
    const std::size_t digits = at + 7;
    std::size_t end = digits;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
      ++end;
    }
    if (end > digits && name.compare(end, 2, "::") == 0) {
      name.erase(at + 5, end + 2 - (at + 5));
    }
  }
#endif
  return name;
}

// The types named last, each by its mangled name, which says one type in every image (their
// type_info's address could be another type's once a library is unloaded and another loaded).
// A program throws few types, and demangling a name costs more than all else that turning an
// exception into an error does.
struct NamedType {
  std::string mangled;
  std::string name;
};
constexpr std::size_t kNamedTypes = 8;

struct NamedTypes {
  std::atomic_flag lock;
  std::array<NamedType, kNamedTypes> types;
  std::size_t next = 0;
};

// Never destroyed: a thread may name a type while the program exits.
NamedTypes& Named() {
  static auto* const named = new NamedTypes;  // NOLINT(cppcoreguidelines-owning-memory)
  return *named;
}

}  // namespace

std::string ExceptionTypeName(const std::type_info& type) {
  const char* const mangled = type.name();
  NamedTypes& named = Named();
  {
    const SpinLockHolder holder(named.lock);
    for (const NamedType& known : named.types) {
      if (known.mangled == mangled) {
        return known.name;
      }
    }
  }
  std::string name = Demangled(mangled);
  const SpinLockHolder holder(named.lock);
  NamedType& kept = named.types.at(named.next);
  named.next = (named.next + 1) % kNamedTypes;
  // The name first: an entry is found by its mangled name only once both are whole.
  kept.mangled.clear();
  kept.name = name;
  kept.mangled = mangled;
  return name;
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel
