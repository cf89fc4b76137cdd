// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "sentinel/sentinel_errors.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>
#include <typeinfo>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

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

// Whether a mangled name begins with one component of a plain name: an identifier after its
// length. Gives what follows it, or null.
const char* AfterIdentifier(const char* mangled, std::string_view identifier) noexcept {
  std::size_t length = 0;
  for (; IsDigit(*mangled); ++mangled) {
    length = length * 10 + static_cast<std::size_t>(*mangled - '0');
  }
  if (length != identifier.size() || !StartsWith(mangled, identifier)) {
    return nullptr;
  }
  return mangled + length;
}

// The first component of a plain name: what comes before its first "::", or all of it.
// Scanned by hand, as what follows is: the program that matches sentinels alone links this file,
// and each function of the C library it calls is one more for the dynamic linker to bind.
std::string_view FirstComponent(std::string_view name) noexcept {
  std::size_t end = 0;
  while (end < name.size() && name[end] != ':') {
    ++end;
  }
  return name.substr(0, end);
}

// Whether a type is the one that GCC's spelling of a plain name names ("a::b::C", inline
// namespaces included; see IsPlainName()), by that name's mangling: "N1a1b1CE", "1C" at
// namespace scope, "St1C" and "NSt1b1CE" in std. Such a name has no template arguments and no
// substitutions: each of its prefixes is named once.
bool NamedAs(const std::type_info& type, std::string_view name) noexcept {
#if defined(_MSC_VER)
  // Decorated names are read by nothing here.
  static_cast<void>(type);
  static_cast<void>(name);
  return false;
#else
  constexpr std::string_view kStd = "std::";
  constexpr std::string_view kSeparator = "::";
  const char* mangled = MangledName(type);
  const bool in_std = name.starts_with(kStd);
  if (in_std) {
    name.remove_prefix(kStd.size());
  }
  const bool nested = FirstComponent(name).size() != name.size();
  if (nested && *mangled++ != 'N') {
    return false;
  }
  if (in_std && !StartsWith(mangled, "St")) {
    return false;
  }
  mangled += in_std ? 2 : 0;
  // A name the kind gave itself may be any text: each component is an identifier, and each
  // is followed by "::" or by the end.
  while (true) {
    const std::string_view component = FirstComponent(name);
    mangled = component.empty() ? nullptr : AfterIdentifier(mangled, component);
    if (mangled == nullptr) {
      return false;
    }
    name.remove_prefix(component.size());
    if (name.empty()) {
      break;
    }
    if (!name.starts_with(kSeparator)) {
      return false;
    }
    name.remove_prefix(kSeparator.size());
  }
  return nested ? mangled[0] == 'E' && mangled[1] == '\0' : mangled[0] == '\0';
#endif
}

// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)

// Whether a record says of its kind what tells it apart from every kind that has no identity
// across images: the library's own kinds name themselves in every image, and a type that
// C++ makes local to its image is no other image's kind.
bool NeverUnidentified(const ErrorKindInfo& kind) noexcept {
  return kind.plain_name.starts_with("sentinel::") ||
         (kind.type != nullptr && LocalToImage(MangledName(*kind.type)));
}

void WriteFirstReport(std::string_view report) noexcept;

std::atomic<UnidentifiedKindHandler> unidentified_kind_handler{nullptr};

// A report's text, written into a buffer of the process: a report needs no memory, and no
// array on the stack (which the stack protector would check with a call of the C library).
class ReportText {
 public:
  void Clear() noexcept { size_ = 0; }
  void Append(const char* text, std::size_t longest) noexcept {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): read up to its NUL
    for (; *text != '\0' && longest > 0 && size_ < text_.size(); ++text, --longest) {
      text_[size_++] = *text;  // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
    }
  }
  void Append(std::string_view part) noexcept {
    for (std::size_t at = 0; at < part.size() && size_ < text_.size(); ++at) {
      text_[size_++] = part[at];  // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
    }
  }
  void Append(std::size_t number) noexcept {
    std::size_t power = 1;
    while (number / power >= 10) {
      power *= 10;
    }
    for (; power > 0 && size_ < text_.size(); power /= 10) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
      text_[size_++] = static_cast<char>('0' + number / power % 10);
    }
  }
  [[nodiscard]] std::string_view View() const noexcept { return {text_.data(), size_}; }

 private:
  std::array<char, 512> text_{};
  std::size_t size_ = 0;
};

// The buffer, and whether a report is being written into it. A report made while another is
// (on another thread, or by a handler) says only what it is.
ReportText report_text;
std::atomic_flag report_text_in_use;

constexpr std::string_view kShortReport =
    "sentinel: an error kind has no identity across program images (no run-time type "
    "information and no kSentinelKindName), so matching cannot tell whether it is one kind with "
    "another of the same layout, and takes them for two";

// Says that two records of two images, of one size and alignment, may be of one kind that
// neither record can show: one of them has no type information and no name. Not on the way of
// any match that has an answer, so it is kept out of line.
SENTINEL_INTERNAL_NOINLINE void ReportUnidentified(const ErrorKindInfo& lhs,
                                                   const ErrorKindInfo& rhs) noexcept {
  const UnidentifiedKindHandler handler = unidentified_kind_handler.load(std::memory_order_acquire);
  const UnidentifiedKindHandler report = handler != nullptr ? handler : &WriteFirstReport;
  if (report_text_in_use.test_and_set(std::memory_order_acquire)) {
    report(kShortReport);
    return;
  }
  const ErrorKindInfo& known = lhs.type != nullptr || !lhs.plain_name.empty() ? lhs : rhs;
  constexpr std::size_t kLongestName = 200;
  ReportText& text = report_text;
  text.Clear();
  text.Append("sentinel: an error kind of ");
  text.Append(lhs.size);
  text.Append(
      " bytes has no identity across program images (no run-time type information and no "
      "kSentinelKindName), so matching cannot tell whether it is one kind with ");
  if (!known.plain_name.empty()) {
    text.Append("\"");
    text.Append(known.plain_name.substr(0, kLongestName));
    text.Append("\"");
  } else if (known.type != nullptr) {
    text.Append("\"");
    text.Append(MangledName(*known.type), kLongestName);
    text.Append("\"");
  } else {
    text.Append("another such kind");
  }
  text.Append(
      " of another image, and takes them for two; give the kind a kSentinelKindName, or build "
      "both images with run-time type information");
  report(text.View());
  report_text_in_use.clear(std::memory_order_release);
}

std::atomic<bool> reported_once{false};

// What a report does unless the program says otherwise: the first is written to standard error,
// as one line, and the program goes on. Written with the system's own call, as the program that
// links this file writes its lines.
void WriteFirstReport(std::string_view report) noexcept {
  if (reported_once.exchange(true, std::memory_order_relaxed)) {
    return;
  }
  // Two writes, the line and its end: nothing else writes this process's reports.
  for (const std::string_view text : {report, std::string_view("\n")}) {
    // Nothing better can be done where standard error cannot be written.
#if defined(_WIN32)
    const int written = _write(2, text.data(), static_cast<unsigned>(text.size()));
#else
    const ssize_t written = write(2, text.data(), text.size());
#endif
    static_cast<void>(written);
  }
}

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
  if (!lhs.plain_name.empty() && !rhs.plain_name.empty()) {
    return lhs.plain_name == rhs.plain_name;
  }
  // A name is GCC's spelling where the image with the type has none: a name the kind gave
  // itself would be in both.
  if (lhs.type != nullptr && !rhs.plain_name.empty()) {
    return NamedAs(*lhs.type, rhs.plain_name);
  }
  if (rhs.type != nullptr && !lhs.plain_name.empty()) {
    return NamedAs(*rhs.type, lhs.plain_name);
  }
  // One record has neither. The compiler may leave out a call whose answer it has (the function
  // is pure), and a report with it; the answer is the same.
  if (!NeverUnidentified(lhs) && !NeverUnidentified(rhs)) {
    ReportUnidentified(lhs, rhs);
  }
  return false;
}

}  // namespace internal

UnidentifiedKindHandler SetUnidentifiedKindHandler(UnidentifiedKindHandler handler) noexcept {
  return internal::unidentified_kind_handler.exchange(handler, std::memory_order_acq_rel);
}

}  // namespace v1
}  // namespace sentinel
