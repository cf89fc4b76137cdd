// print_file FILE: writes FILE to standard output. Each way that can fail is told apart by what
// its error carries (the step that failed, the errno, the file's name), and has an exit status
// of its own.

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <string>

#include "sentinel/handle.h"
#include "sentinel/result.h"

namespace {

constexpr sentinel::SentinelError kBadCommandLine{"bad command line"};
constexpr sentinel::SentinelError kOpenFailed{"cannot open the file"};
constexpr sentinel::SentinelError kSizeFailed{"cannot tell the file's size"};
constexpr sentinel::SentinelError kReadFailed{"cannot read the file"};
constexpr sentinel::SentinelError kEndOfFile{"the file ended early"};
constexpr sentinel::SentinelError kOutputFailed{"cannot write the output"};
constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};

// The failure `what`, with the errno that the C library set for it.
sentinel::Failure FailedWithErrno(const sentinel::Error& what) {
  return sentinel::Fail(sentinel::Join(what, sentinel::FromErrno(errno)));
}

sentinel::Result<std::shared_ptr<std::FILE>> Open(const char* name) {
  if (std::FILE* file = std::fopen(name, "rb")) {
    return std::shared_ptr<std::FILE>(file, &std::fclose);
  }
  return FailedWithErrno(kOpenFailed);
}

sentinel::Result<std::size_t> SizeOf(std::FILE& file) {
  const auto size = std::fseek(&file, 0, SEEK_END) == 0 ? std::ftell(&file) : -1L;
  if (size == -1L || std::fseek(&file, 0, SEEK_SET) != 0) {
    return FailedWithErrno(kSizeFailed);
  }
  return static_cast<std::size_t>(size);
}

sentinel::Error Read(std::FILE& file, std::string& buffer) {
  const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), &file);
  if (std::ferror(&file) != 0) {
    return FailedWithErrno(kReadFailed);
  }
  return read == buffer.size() ? sentinel::Error() : sentinel::Fail(kEndOfFile);
}

sentinel::Result<int> PrintFile(std::span<char*> args) {
  if (args.size() != 2) {
    return sentinel::Fail(kBadCommandLine);
  }
  SENTINEL_ON_FAILURE(sentinel::FileName{args[1]});
  SENTINEL_ASSIGN_OR_RETURN(const auto file, Open(args[1]));
  SENTINEL_ASSIGN_OR_RETURN(const std::size_t size, SizeOf(*file));
  std::string buffer(size, '\0');
  SENTINEL_RETURN_IF_ERROR(Read(*file, buffer));
  if (!(std::cout << buffer << std::flush)) {
    return FailedWithErrno(kOutputFailed);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using sentinel::Matching;
  return sentinel::TryHandle(
      [&] { return PrintFile(std::span(argv, static_cast<std::size_t>(argc))); },
      [](Matching<kOpenFailed>, Matching<kNoSuchFile>, const sentinel::FileName& file) {
        std::cerr << "File not found: " << file << '\n';
        return 1;
      },
      [](Matching<kOpenFailed>, const sentinel::Errno& number, const sentinel::FileName& file) {
        std::cerr << "Failed to open " << file << ", errno=" << number << '\n';
        return 2;
      },
      [](Matching<kSizeFailed, kReadFailed, kEndOfFile>, const sentinel::Errno* number,
         const sentinel::FileName& file) {
        std::cerr << "Failed to access " << file;
        if (number != nullptr) {
          std::cerr << ", errno=" << *number;
        }
        std::cerr << '\n';
        return 3;
      },
      [](Matching<kOutputFailed>, const sentinel::Errno& number) {
        std::cerr << "Output error, errno=" << number << '\n';
        return 4;
      },
      [](Matching<kBadCommandLine>) {
        std::cout << "Bad command line argument\n";
        return 5;
      },
      [](const sentinel::Error& unknown) {
        std::cerr << "Unknown failure detected\n" << sentinel::Verbose(unknown) << '\n';
        return 6;
      });
}
