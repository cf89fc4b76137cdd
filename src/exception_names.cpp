// The names of exceptions' types, as FromCurrentException() attaches them.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>

#include "library/error_parts.h"
#include "library/spin_lock.h"
#include "sentinel/owned_errors.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

namespace {

// The name of a type as C++ code writes it, from its mangled name.
std::string WrittenName(const char* mangled) {
  std::string name = Demangled(mangled);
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
  return name;
}

// A name kept in place, as long as it fits: the table below needs no memory of its own, and
// holds nothing to free when the program ends.
class KeptName {
 public:
  [[nodiscard]] bool Is(std::string_view name) const noexcept {
    return size_ != 0 && std::string_view(text_.data(), size_) == name;
  }
  [[nodiscard]] std::string_view View() const noexcept { return {text_.data(), size_}; }
  // Keeps `name`, or nothing where it does not fit.
  void Keep(std::string_view name) noexcept {
    size_ = 0;
    if (name.size() <= text_.size()) {
      std::copy(name.begin(), name.end(), text_.begin());
      size_ = name.size();
    }
  }

 private:
  std::array<char, 120> text_{};
  std::size_t size_ = 0;
};

// The types named last, each by its mangled name, which says one type in every image (their
// type_info's address could be another type's once a library is unloaded and another loaded).
// A program throws few types, and demangling a name costs more than all else that turning an
// exception into an error does.
struct NamedType {
  KeptName mangled;
  KeptName name;
};
constexpr std::size_t kNamedTypes = 8;

std::atomic_flag named_lock;
std::array<NamedType, kNamedTypes> named_types;
std::size_t next_named = 0;

}  // namespace

std::string ExceptionTypeName(const std::type_info& type) {
  const std::string_view mangled = type.name();
  {
    const SpinLockHolder holder(named_lock);
    for (const NamedType& known : named_types) {
      if (known.mangled.Is(mangled)) {
        return std::string(known.name.View());
      }
    }
  }
  std::string name = WrittenName(type.name());
  const SpinLockHolder holder(named_lock);
  NamedType& kept = named_types.at(next_named);
  next_named = (next_named + 1) % kNamedTypes;
  kept.mangled.Keep({});  // found by its mangled name only once the name is whole
  kept.name.Keep(name);
  if (kept.name.View() == name) {
    kept.mangled.Keep(mangled);
  }
  return name;
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel
