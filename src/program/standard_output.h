// standard_output.h: the process's standard output as raw bytes, where a failed write is not an
// error. Everything that differs between platforms lives behind these two calls.

#ifndef SENTINEL_MATCH_STANDARD_OUTPUT_H_
#define SENTINEL_MATCH_STANDARD_OUTPUT_H_

#include <string_view>

namespace standard_output {

// IgnoreBrokenPipes()
//
// Call once before the first Write(). Afterwards a write into a pipe that nobody reads fails like
// any other write instead of ending the process.
void IgnoreBrokenPipes() noexcept;

// Write()
//
// Writes `bytes` to standard output in one system call, byte for byte: no line end is translated.
// The outcome is ignored and nothing is retried, so a closed, full or broken standard output
// loses the bytes and nothing else happens.
void Write(std::string_view bytes) noexcept;

}  // namespace standard_output

#endif  // SENTINEL_MATCH_STANDARD_OUTPUT_H_
