// Stack traces: captured where an error begins a failure, while CaptureStackTraces() says so, and
// symbolized only where one is printed.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include "library/stack_traces.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#if defined(_WIN32)
#include <windows.h>
// DbgHelp's declarations need windows.h's first.
#include <dbghelp.h>
#elif __has_include(<execinfo.h>) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#include <execinfo.h>
#define SENTINEL_HAS_EXECINFO 1  // NOLINT(cppcoreguidelines-macro-usage): tested by #if
#endif

#include "library/error_parts.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// On from the start in a build that defines SENTINEL_STACK_TRACES as 1.
#if defined(SENTINEL_STACK_TRACES) && SENTINEL_STACK_TRACES
std::atomic<bool> capture_stack_traces{true};
#else
std::atomic<bool> capture_stack_traces{false};
#endif

namespace {

// The frames of CaptureStackFrames() itself and of OwnTraced(), which every trace would begin
// with.
constexpr std::size_t kOwnFrames = 2;

constexpr std::string_view kHexDigits = "0123456789abcdef";

void AppendHex(std::string& out, std::uintptr_t number) {
  std::array<char, 2 * sizeof(std::uintptr_t)> digits{};
  std::size_t start = digits.size();
  do {
    digits.at(--start) = kHexDigits[number % 16];
    number /= 16;
  } while (number != 0);
  out += "0x";
  out.append(digits.data() + start, digits.size() - start);  // NOLINT(*-pointer-arithmetic)
}

#if defined(_WIN32)
// The function of DbgHelp's that names code, loaded when a trace is first printed rather than
// linked, so that a program links nothing more for traces it may never print. DbgHelp is
// single-threaded: every call is made under one lock.
bool SymbolOf(std::uintptr_t address, DWORD64& offset, SYMBOL_INFO& symbol) {
  using Initialize = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
  using SetOptions = DWORD(WINAPI*)(DWORD);
  using FromAddress = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFO);
  // A slim reader/writer lock, not std::mutex, which MinGW's compilers of the win32 thread model
  // do not have.
  static SRWLOCK dbghelp = SRWLOCK_INIT;
  struct Locked {
    Locked() noexcept { AcquireSRWLockExclusive(&dbghelp); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { ReleaseSRWLockExclusive(&dbghelp); }
  } const locked;
  static const FromAddress from_address = []() -> FromAddress {
    const HMODULE library = LoadLibraryA("dbghelp.dll");
    if (library == nullptr) {
      return nullptr;
    }
    // NOLINTBEGIN(*-reinterpret-cast): GetProcAddress gives every function as one type
    const auto initialize = reinterpret_cast<Initialize>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "SymInitialize")));
    const auto set_options = reinterpret_cast<SetOptions>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "SymSetOptions")));
    const auto found = reinterpret_cast<FromAddress>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "SymFromAddr")));
    // NOLINTEND(*-reinterpret-cast)
    if (initialize == nullptr || set_options == nullptr || found == nullptr) {
      return nullptr;
    }
    set_options(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    return initialize(GetCurrentProcess(), nullptr, TRUE) != FALSE ? found : nullptr;
  }();
  return from_address != nullptr &&
         from_address(GetCurrentProcess(), address, &offset, &symbol) != FALSE;
}
#endif

// Appends what the platform tells of the code at `address`: ` function+0xoffset (module)`, or
// ` (module+0xoffset)` where it names no function.
void AppendFrame(std::string& out, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);  // NOLINT(*-reinterpret-cast)
#if defined(_WIN32)
  std::array<char, 260> module{};
  HMODULE handle = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(address), &handle) == FALSE) {
    return;  // in no module: nothing to tell of it
  }
  GetModuleFileNameA(handle, module.data(), static_cast<DWORD>(module.size()));
  alignas(SYMBOL_INFO) std::array<char, sizeof(SYMBOL_INFO) + 1024> buffer{};
  auto* const symbol = reinterpret_cast<SYMBOL_INFO*>(buffer.data());  // NOLINT(*-reinterpret-cast)
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 1024;
  DWORD64 offset = 0;
  if (SymbolOf(at, offset, *symbol)) {
    out += ' ';
    out += Demangled(symbol->Name);
    out += '+';
    AppendHex(out, static_cast<std::uintptr_t>(offset));
    out += " (";
    out += module.data();
    out += ')';
  } else {
    out += " (";
    out += module.data();
    out += '+';
    AppendHex(out, at - reinterpret_cast<std::uintptr_t>(handle));  // NOLINT(*-reinterpret-cast)
    out += ')';
  }
#elif defined(SENTINEL_HAS_EXECINFO)
  Dl_info info{};
  if (dladdr(address, &info) == 0) {
    return;
  }
  const char* const module = info.dli_fname != nullptr ? info.dli_fname : "";
  if (info.dli_sname != nullptr) {
    out += ' ';
    out += Demangled(info.dli_sname);
    out += '+';
    AppendHex(out, at - reinterpret_cast<std::uintptr_t>(info.dli_saddr));  // NOLINT
    out += " (";
    out += module;
    out += ')';
  } else {
    out += " (";
    out += module;
    out += '+';
    AppendHex(out, at - reinterpret_cast<std::uintptr_t>(info.dli_fbase));  // NOLINT
    out += ')';
  }
#else
  static_cast<void>(out);
  static_cast<void>(at);
#endif
}

}  // namespace

std::string Symbolized(const StackTraceRecord& record) {
  std::string out;
  const std::size_t count = std::min(record.count, record.frames.size());
  for (std::size_t i = 0; i < count; ++i) {
    out += '#';
    AppendDecimal(out, i);
    out += ' ';
    // NOLINTNEXTLINE(*-reinterpret-cast): an address, printed
    AppendHex(out, reinterpret_cast<std::uintptr_t>(record.frames.at(i)));
    AppendFrame(out, record.frames.at(i));
    out += '\n';
  }
  if (!out.empty()) {
    out.pop_back();
  }
  return out;
}

std::size_t CaptureStackFrames(std::span<void*> frames) noexcept {
#if defined(_WIN32)
  const std::size_t captured = RtlCaptureStackBackTrace(
      static_cast<DWORD>(kOwnFrames), static_cast<DWORD>(frames.size()), frames.data(), nullptr);
  // Past the thread's first function, some systems give what is no return address at all.
  return static_cast<std::size_t>(
      std::find(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(captured), nullptr) -
      frames.begin());
#elif defined(SENTINEL_HAS_EXECINFO)
  std::array<void*, kMostStackFrames + kOwnFrames> all{};
  const int captured = backtrace(all.data(), static_cast<int>(all.size()));
  if (captured <= static_cast<int>(kOwnFrames)) {
    return 0;
  }
  const std::size_t count =
      std::min(static_cast<std::size_t>(captured) - kOwnFrames, frames.size());
  std::copy_n(all.begin() + kOwnFrames, count, frames.begin());
  return count;
#else
  static_cast<void>(frames);
  return 0;
#endif
}

void DestroyTracedBlock(Owner* owner) noexcept {
  const Owner::Destroyer destroy = StackTraceOf(owner).destroy;
  destroy(owner);
}

}  // namespace internal

bool CaptureStackTraces(bool on) noexcept {
  return internal::capture_stack_traces.exchange(on, std::memory_order_relaxed);
}

std::string StackTraceText(const Error& err) {
  if (!internal::Owner::Holds(err)) {
    return {};
  }
  return internal::StackTraceTextOf(internal::Owner::ValueOf(err), &err);
}

}  // namespace v1
}  // namespace sentinel
