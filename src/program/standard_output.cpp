#include "standard_output.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#include <csignal>
#endif

namespace standard_output {

#ifdef _WIN32

// Windows has no broken-pipe signal: a write into a closed pipe simply fails.
void IgnoreBrokenPipes() noexcept {}

// WriteFile on the standard output handle goes below the C runtime, whose text mode would turn
// every LF into CR LF. A missing standard output gives a null or invalid handle, and WriteFile
// then fails like any other write.
void Write(std::string_view bytes) noexcept {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

#else

// Setting a valid signal's disposition cannot fail.
void IgnoreBrokenPipes() noexcept { static_cast<void>(std::signal(SIGPIPE, SIG_IGN)); }

void Write(std::string_view bytes) noexcept {
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
}

#endif

}  // namespace standard_output
