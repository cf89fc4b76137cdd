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

namespace internal {

std::string Demangled(const char* name) {
#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  if (demangled != nullptr) {
    return demangled.get();
  }
#endif
  return name;
}

std::string TypeName(const std::type_info& type) {
  std::string name = Demangled(type.name());
  constexpr std::string_view kInline = "sentinel::v1::";
  for (std::size_t at = name.find(kInline); at != std::string::npos; at = name.find(kInline, at)) {
    name.erase(at + std::string_view("sentinel::").size(), std::string_view("v1::").size());
  }
  return name;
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
    // Appended, not added with operator+, whose instances clang would export from the shared
    // library.
    std::string marker = "<unprintable: ";
    marker.append(exception.what()).push_back('>');
    return marker;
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
