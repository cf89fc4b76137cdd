#include "sentinel_errors.h"

#include <string_view>
#include <typeinfo>

namespace sentinel {

void SentinelError::Anchor() const noexcept {}

namespace internal {

namespace {

// Whether a type's mangled name shows it to be local to one image, as C++ makes it though the
// platform's type information may not (clang's joins such types by name): a class declared
// inside a function, whose name is a local name ("Z" first); a name inside an unnamed namespace
// ("_GLOBAL__N"); or a function or variable of internal linkage named in it, as a template
// argument ("_ZL").
bool LocalToImage(std::string_view mangled) noexcept {
  return mangled.starts_with('Z') || mangled.find("_GLOBAL__N") != std::string_view::npos ||
         mangled.find("_ZL") != std::string_view::npos;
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
