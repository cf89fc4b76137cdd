// portcheck: reads a settings file of `key = value` lines and prints the port it names. Each
// failure it tells apart has an exit status of its own, decided by the condition the error
// counts as, and the message says where it went wrong.
//
//   portcheck FILE    -> "port N" and status 0; or a message and 64 (usage), 65 (bad
//                        settings), 66 (no such file), 77 (permission denied) or 1 (other)

#include <sentinel/handle.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace {

inline constexpr sentinel::SentinelError kBadSettings{"bad settings"};
inline constexpr sentinel::Condition kNoSuchFile{std::errc::no_such_file_or_directory};
inline constexpr sentinel::Condition kNoPermission{std::errc::permission_denied};

template <class T>
using Result = tl::expected<T, sentinel::Error>;

// The line of the settings where a failure was found, carried by the error.
struct Line {
  int number;
};

Result<std::string> ReadFile(const std::string& path) {
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return sentinel::Fail(sentinel::Wrap(sentinel::FromErrno(errno), "open"));
  }
  std::string text;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    text.append(buffer.data(), got);
  }
  const int number = std::ferror(file) != 0 ? errno : 0;
  static_cast<void>(std::fclose(file));  // only read from
  if (number != 0) {
    return sentinel::Fail(sentinel::Wrap(sentinel::FromErrno(number), "read"));
  }
  return text;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

Result<int> PortOf(std::string_view settings) {
  int line_number = 0;
  while (!settings.empty()) {
    const std::size_t end = settings.find('\n');
    const std::string_view line = Trimmed(settings.substr(0, end));
    settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return sentinel::Fail(sentinel::Attach(
          sentinel::Describe(kBadSettings, "expected key = value"), Line{line_number}));
    }
    if (Trimmed(line.substr(0, equals)) != "port") {
      continue;
    }
    const std::string_view value = Trimmed(line.substr(equals + 1));
    int port = 0;
    const auto [rest, status] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (status != std::errc() || rest != value.data() + value.size() || port < 1 || port > 65535) {
      return sentinel::Fail(sentinel::Attach(
          sentinel::Describe(kBadSettings, "port \"" + std::string(value) + "\" is no port"),
          Line{line_number}));
    }
    return port;
  }
  return sentinel::Fail(sentinel::Describe(kBadSettings, "no port"));
}

Result<int> Port(const std::string& path) {
  SENTINEL_ASSIGN_OR_RETURN(const std::string settings, ReadFile(path), "reading " + path);
  SENTINEL_ASSIGN_OR_RETURN(const int port, PortOf(settings), path);
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() != 2) {
    std::cerr << "usage: portcheck FILE\n";
    return 64;
  }
  const Result<int> port = Port(args[1]);
  if (port) {
    std::cout << "port " << *port << '\n';
    return 0;
  }
  const sentinel::Error& err = port.error();
  std::cerr << "portcheck: " << err;
  if (const Line* line = sentinel::Find<Line>(err)) {
    std::cerr << " (line " << line->number << ')';
  }
  std::cerr << '\n';
  using sentinel::Matching;
  return sentinel::Handle(
      err, [](Matching<kBadSettings>) { return 65; }, [](Matching<kNoSuchFile>) { return 66; },
      [](Matching<kNoPermission>) { return 77; }, [] { return 1; });
}
